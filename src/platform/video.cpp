/*
 * Switches between the two screen modes and turns the current one into pixels. The picture is
 * first made as palette indices, whichever mode is current, and the colour version is only a
 * lookup over that result, so the two cannot differ.
 */
#include "platform/video.h"

#include "platform/glyphs.h"
#include "platform/palette.h"

namespace morva {

// Clearing keeps the colour pair in use, so the blanks take its background. The graphics memory is
// left as it was.
void Video::SetTextMode() {
  mode_ = kTextMode;
  text_.Clear();
  text_.ShowCursor(false);
}

void Video::SetGraphicsMode() {
  mode_ = kGraphicsMode;
  graphics_.Clear();
}

std::vector<std::uint8_t> RenderIndices(const Video& video) {
  constexpr int kW = GraphicsScreen::kWidth;
  constexpr int kH = GraphicsScreen::kHeight;
  std::vector<std::uint8_t> out(kW * kH);
  if (video.InGraphicsMode()) {
    const GraphicsScreen& g = video.Graphics();
    const auto background = static_cast<std::uint8_t>(g.DisplayBackground());
    const std::vector<std::uint8_t>& pixels = g.Pixels();
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = GraphicsScreen::DisplayIndex(pixels[i], background);
    }
    return out;
  }
  const TextScreen& t = video.Text();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = t.At(row, column);
      const Glyph& glyph = Cp437Glyph(cell.ch);
      const auto fg = static_cast<std::uint8_t>(AttributeForeground(cell.attr));
      const auto bg = static_cast<std::uint8_t>(AttributeBackground(cell.attr));
      for (int r = 0; r < GraphicsScreen::kCellHeight; ++r) {
        for (int c = 0; c < GraphicsScreen::kCellWidth; ++c) {
          // The top bit of a glyph row is its leftmost pixel: 0x80 lights only c = 0.
          const bool on = (glyph[r] >> (7 - c)) & 1;
          // Cells count from 1 and pixels from 0: row 2, column 3 starts at 14 * 640 + 16 = 8976.
          out[((row - 1) * 14 + r) * kW + (column - 1) * 8 + c] = on ? fg : bg;
        }
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> RenderPicture(const Video& video) {
  const std::vector<std::uint8_t> indices = RenderIndices(video);
  std::vector<std::uint32_t> out(indices.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = kEgaPalette[indices[i]];
  return out;
}

}  // namespace morva
