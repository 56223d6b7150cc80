/*
 * Saves what the screen shows as three files: its characters, its colours and its picture. Both
 * listings walk the same page of cells in the same order, so row and line agree between them. All
 * three contents are built in memory before the first file is touched, and a failure on the way
 * ends the work with a reason in the caller's error string.
 */
#include "platform/snapshot.h"

#include <filesystem>
#include <optional>

#include "platform/cp437_utf8.h"
#include "platform/glyphs.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/replace_file.h"

namespace morva {

namespace {

// Both modes keep a page of the same type, so the listings need no case for the mode. The
// reference points into the video object and lasts no longer than it.
const TextScreen::Page& CellsOf(const Video& video) {
  return video.InGraphicsMode() ? video.Graphics().Cells() : video.Text().Visible();
}

}  // namespace

std::string SnapshotText(const Video& video) {
  const TextScreen::Page& cells = CellsOf(video);
  std::string out;
  // Two bytes a character is only an estimate: a line-drawing character takes three in UTF-8, and
  // the string then grows by itself.
  out.reserve(TextScreen::kRows * (TextScreen::kColumns + 1) * 2);
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const std::uint8_t ch = cells[row * TextScreen::kColumns + column].ch;
      AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
    }
    out += '\n';
  }
  return out;
}

std::string SnapshotColours(const Video& video) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const TextScreen::Page& cells = CellsOf(video);
  std::string out;
  out.reserve(TextScreen::kRows * (TextScreen::kColumns * 2 + 1));
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const std::uint8_t attr = cells[row * TextScreen::kColumns + column].attr;
      // An attribute of 0x1E, yellow on blue, is listed as E1: foreground 14 first, then
      // background 1.
      out += kHex[AttributeForeground(attr)];
      out += kHex[AttributeBackground(attr)];
    }
    out += '\n';
  }
  return out;
}

bool WriteSnapshot(const Video& video, const std::string& dir, const std::string& name,
                   std::string& error) {
  const std::filesystem::path base = std::filesystem::path(dir.empty() ? "." : dir) / name;
  // The endings are added to this string as text, so a dot in the name survives: a.b becomes
  // a.b.txt.
  const std::string stem = base.string();
  const std::string text = SnapshotText(video);
  const std::string colours = SnapshotColours(video);
  std::string picture;
  if (!EncodePalettePng(GraphicsScreen::kWidth, GraphicsScreen::kHeight, RenderIndices(video),
                        kEgaPalette, picture, error)) {
    error = stem + ".png: " + error;
    return false;
  }
  // The three files of a snapshot are replaced together: none of them is
  // renamed into place until all three are written.
  const NewFile files[] = {
      {stem + ".txt", text}, {stem + ".col", colours}, {stem + ".png", picture}};
  if (const std::optional<FileFault> fault = ReplaceFiles(files)) {
    error = fault->Describe();
    return false;
  }
  return true;
}

}  // namespace morva
