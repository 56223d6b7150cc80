#include "platform/video.h"

#include "platform/glyphs.h"
#include "platform/palette.h"

namespace morva {

void Video::SetTextMode() {
  mode_ = kTextMode;
  text_.Clear();
  text_.ShowCursor(false);
}

void Video::SetGraphicsMode() {
  mode_ = kGraphicsMode;
  graphics_.Clear();
}

std::vector<std::uint32_t> RenderPicture(const Video& video) {
  constexpr int kW = GraphicsScreen::kWidth;
  constexpr int kH = GraphicsScreen::kHeight;
  std::vector<std::uint32_t> out(kW * kH);
  if (video.InGraphicsMode()) {
    const GraphicsScreen& g = video.Graphics();
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) out[y * kW + x] = g.DisplayRgb(x, y);
    }
    return out;
  }
  const TextScreen& t = video.Text();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = t.At(row, column);
      const Glyph& glyph = Cp437Glyph(cell.ch);
      const std::uint32_t fg = kEgaPalette[AttributeForeground(cell.attr)];
      const std::uint32_t bg = kEgaPalette[AttributeBackground(cell.attr)];
      for (int r = 0; r < GraphicsScreen::kCellHeight; ++r) {
        for (int c = 0; c < GraphicsScreen::kCellWidth; ++c) {
          const bool on = (glyph[r] >> (7 - c)) & 1;
          out[((row - 1) * 14 + r) * kW + (column - 1) * 8 + c] = on ? fg : bg;
        }
      }
    }
  }
  return out;
}

}  // namespace morva
