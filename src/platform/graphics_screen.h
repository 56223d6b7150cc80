#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace morva {

// A clipping window in absolute screen pixels, corners included.
struct Viewport {
  int x1 = 0;
  int y1 = 0;
  int x2 = 639;
  int y2 = 349;
  bool operator==(const Viewport&) const = default;
};

// The 640x350 16-colour graphics screen held in memory, with two pages: the
// visible one that all drawing goes to and a hidden one for saving and
// restoring the picture. Drawing is clipped to the current viewport; pixel
// reads are not, and give -1 outside the screen. Text is drawn in 8x14 cells
// on the 80x25 grid; the characters last drawn there are remembered so that a
// headless snapshot can list them.
class GraphicsScreen {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 14;

  GraphicsScreen();

  // Clears the whole visible page to colour 0, forgets the cell text, resets
  // the viewport, the display background and the text position.
  void Clear();

  void SetPixel(int x, int y, int colour);
  // The colour of a pixel of the visible page, -1 outside the screen.
  int GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return -1;
    return pixels_[y * kWidth + x];
  }

  // A line with a 16-bit style: bit 15 decides the first pixel, bit 14 the
  // next and so on, repeating (0xFFFF is solid, 0x1111 lights one in four).
  void Line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style = 0xFFFF);
  // A rectangle outline (box false) or a filled rectangle (box true).
  void Rectangle(int x1, int y1, int x2, int y2, int colour, bool filled);

  // Sets the clipping window; fill >= 0 fills it, border >= 0 frames it one
  // pixel outside. The frame itself is not clipped.
  void SetViewport(int x1, int y1, int x2, int y2, int fill = -1, int border = -1);
  void ResetViewport() { viewport_ = Viewport{}; }
  const Viewport& CurrentViewport() const { return viewport_; }

  // The colour pair of cell text. As on the original adapter, the background
  // also decides how colour 0 is shown: background 1 shows every background
  // pixel blue. Pixel reads still give 0 there.
  void SetColor(ColourPair colours);
  int DisplayBackground() const { return bg_; }

  void Locate(int row, int column);
  // Draws text in cells from the text position onward: glyph pixels in the
  // foreground, the rest of each cell in colour 0.
  void Print(std::string_view text);
  void PrintLine(std::string_view text);
  // Draws one character into the cell at (row, column) in the current
  // colour; the text position does not move. Cells outside the grid are
  // ignored.
  void PutChar(int row, int column, std::uint8_t ch);

  // The character last drawn into a cell (0 where none was drawn) and the
  // attribute it was drawn with.
  const Cell& CellAt(int row, int column) const;
  const TextScreen::Page& Cells() const { return cells_; }

  void SavePage();
  void RestorePage();

  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // The colour a pixel of colour `colour` shows on a screen whose
  // background colour is `background`: colour 0 shows the background.
  static constexpr std::uint8_t DisplayIndex(std::uint8_t colour, std::uint8_t background) {
    return colour == ega::kBlack ? background : colour;
  }
  // The display colour (0xRRGGBB) of a pixel, after the background rule.
  std::uint32_t DisplayRgb(int x, int y) const;

 private:
  struct Page {
    std::vector<std::uint8_t> pixels;
    TextScreen::Page cells;
    int bg;
  };
  bool InViewport(int x, int y) const {
    return x >= viewport_.x1 && x <= viewport_.x2 && y >= viewport_.y1 && y <= viewport_.y2;
  }
  void DrawCell(int row, int column, std::uint8_t ch);

  std::vector<std::uint8_t> pixels_;
  TextScreen::Page cells_{};
  Page saved_;
  Viewport viewport_;
  int fg_ = ega::kBrightWhite;
  int bg_ = ega::kBlack;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace morva
