#include "platform/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/cp437_utf8.h"
#include "platform/glyphs.h"
#include "platform/palette.h"
#include "platform/png_writer.h"

namespace morva {

namespace {

const TextScreen::Page& CellsOf(const Video& video) {
  return video.InGraphicsMode() ? video.Graphics().Cells() : video.Text().Visible();
}

bool WriteTextFile(const std::string& path, const std::string& contents, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const int saved_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = path + ": " + std::strerror(written ? errno : saved_errno);
    return false;
  }
  return true;
}

}  // namespace

std::string SnapshotText(const Video& video) {
  const TextScreen::Page& cells = CellsOf(video);
  std::string out;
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
  const std::string stem = base.string();
  return WriteTextFile(stem + ".txt", SnapshotText(video), error) &&
         WriteTextFile(stem + ".col", SnapshotColours(video), error) &&
         WritePng(stem + ".png", GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                  RenderPicture(video), error);
}

}  // namespace morva
