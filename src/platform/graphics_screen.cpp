/*
 * Draws points, lines, boxes and text into a picture of one byte per pixel, and keeps beside it a
 * grid of the characters drawn. Lines and box outlines go through SetPixel, which applies the
 * viewport; filled boxes clip themselves once, and text cells are written straight to the pixels.
 * Colour 0 is stored as 0 and turns into the display background only in DisplayRgb. SavePage and
 * RestorePage copy pixels, cells and background, but not the viewport, ink or text position.
 */
#include "platform/graphics_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/glyphs.h"
#include "platform/palette.h"

namespace morva {

namespace {
TextScreen::Page EmptyCells() {
  TextScreen::Page cells;
  cells.fill(Cell{0, MakeAttribute({ink::kWhite, paper::kBlack})});
  return cells;
}
}  // namespace

// saved_ copies pixels_ and cells_, so it must stay declared after them in the class.
GraphicsScreen::GraphicsScreen()
    : pixels_(kWidth * kHeight, ega::kBlack),
      cells_(EmptyCells()),
      saved_{pixels_, cells_, ega::kBlack} {}

void GraphicsScreen::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), ega::kBlack);
  cells_ = EmptyCells();
  viewport_ = Viewport{};
  bg_ = ega::kBlack;
  fg_ = ega::kBrightWhite;
  row_ = 1;
  column_ = 1;
}

void GraphicsScreen::SetPixel(int x, int y, int colour) {
  if (!InViewport(x, y) || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[y * kWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void GraphicsScreen::Line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
  // A line with an end far off the screen is first cut to the part that can
  // reach it, so that it costs no more than a line across the screen; its
  // style goes on as if the cut-off part had been walked.
  constexpr long long kFar = 1 << 15;
  const auto far = [](long long v) { return v < -kFar || v > kFar; };
  int skipped = 0;
  if (far(x1) || far(y1) || far(x2) || far(y2)) {
    const double ax = x1, ay = y1;
    const double dx = static_cast<double>(x2) - ax, dy = static_cast<double>(y2) - ay;
    double t0 = 0, t1 = 1;
    // Liang-Barsky against the screen with a margin of two pixels.
    const auto cut = [&](double p, double q) {
      // With p at 0 the line runs parallel to this edge and q alone tells whether it lies inside.
      // A negative p raises the entry t0, a positive one lowers the exit t1; t0 past t1 leaves
      // nothing to draw.
      if (p == 0) return q >= 0;
      const double t = q / p;
      if (p < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
      return t0 <= t1;
    };
    if (!cut(-dx, ax + 2) || !cut(dx, kWidth + 1 - ax) || !cut(-dy, ay + 2) ||
        !cut(dy, kHeight + 1 - ay)) {
      return;
    }
    const double major = std::max(std::fabs(dx), std::fabs(dy));
    // The style repeats, so only the remainder by 16 matters. A line from (-40000, 10) to (100,
    // 10) is cut to start at x = -2, 39998 steps on: skipped is 14 and the walk begins with style
    // bit 1.
    skipped = static_cast<int>(std::fmod(std::round(t0 * major), 16.0));
    x2 = static_cast<int>(std::lround(ax + t1 * dx));
    y2 = static_cast<int>(std::lround(ay + t1 * dy));
    x1 = static_cast<int>(std::lround(ax + t0 * dx));
    y1 = static_cast<int>(std::lround(ay + t0 * dy));
  }
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int bit = 15 - skipped;
  for (;;) {
    if ((style >> bit) & 1) SetPixel(x1, y1, colour);
    // The bit moves on for clipped pixels too, so a dashed line keeps its pattern where it enters
    // the viewport.
    bit = bit == 0 ? 15 : bit - 1;
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

void GraphicsScreen::Rectangle(int x1, int y1, int x2, int y2, int colour, bool filled) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (filled) {
    // Clip once, then fill whole rows.
    const int left = std::max({x1, viewport_.x1, 0});
    const int right = std::min({x2, viewport_.x2, kWidth - 1});
    const int top = std::max({y1, viewport_.y1, 0});
    const int bottom = std::min({y2, viewport_.y2, kHeight - 1});
    // A box wholly outside the viewport leaves left above right, and std::fill must not get a
    // reversed range.
    for (int y = top; y <= bottom && left <= right; ++y) {
      std::fill(pixels_.begin() + y * kWidth + left, pixels_.begin() + y * kWidth + right + 1,
                static_cast<std::uint8_t>(colour & 15));
    }
    return;
  }
  Line(x1, y1, x2, y1, colour);
  Line(x1, y2, x2, y2, colour);
  Line(x1, y1, x1, y2, colour);
  Line(x2, y1, x2, y2, colour);
}

void GraphicsScreen::SetViewport(int x1, int y1, int x2, int y2, int fill, int border) {
  // Corners far off the screen show as corners just off it; the frame one
  // pixel outside must not overflow.
  constexpr int kFar = 1 << 20;
  for (int* v : {&x1, &y1, &x2, &y2}) *v = std::clamp(*v, -kFar, kFar);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (border >= 0) {
    // Either viewport, the old or the new, could cut the frame, so it is drawn with clipping
    // opened to the whole screen.
    viewport_ = Viewport{};
    Rectangle(x1 - 1, y1 - 1, x2 + 1, y2 + 1, border, false);
  }
  // A window wholly off the screen comes out empty: 700..800 gives x1 700 and x2 639, which no
  // pixel passes.
  viewport_ = Viewport{std::max(x1, 0), std::max(y1, 0), std::min(x2, kWidth - 1),
                       std::min(y2, kHeight - 1)};
  if (fill >= 0) Rectangle(x1, y1, x2, y2, fill, true);
}

void GraphicsScreen::SetColor(ColourPair colours) {
  fg_ = colours.ink.colour & 15;
  bg_ = colours.paper.colour & 15;
}

void GraphicsScreen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, TextScreen::kRows);
  column_ = std::clamp(column, 1, TextScreen::kColumns);
}

void GraphicsScreen::Print(std::string_view text) {
  for (char c : text) {
    // The wrap waits for the next character, so a text of exactly 80 columns leaves column_ at 81
    // and PrintLine then goes down one row, not two. Nothing scrolls: on row 25 further text
    // overwrites that row.
    if (column_ > TextScreen::kColumns) {
      column_ = 1;
      row_ = std::min(row_ + 1, TextScreen::kRows);
    }
    DrawCell(row_, column_, static_cast<std::uint8_t>(c));
    ++column_;
  }
}

void GraphicsScreen::PrintLine(std::string_view text) {
  Print(text);
  column_ = 1;
  row_ = std::min(row_ + 1, TextScreen::kRows);
}

void GraphicsScreen::PutChar(int row, int column, std::uint8_t ch) {
  if (row < 1 || row > TextScreen::kRows || column < 1 || column > TextScreen::kColumns) return;
  DrawCell(row, column, ch);
}

// Row and column must lie in the grid, as Print and PutChar ensure. Unlit pixels get colour 0, not
// bg_, so a later SetColor changes how they show.
void GraphicsScreen::DrawCell(int row, int column, std::uint8_t ch) {
  const Glyph& glyph = Cp437Glyph(ch);
  const int x0 = (column - 1) * kCellWidth;
  const int y0 = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    for (int c = 0; c < kCellWidth; ++c) {
      const bool on = (glyph[r] >> (7 - c)) & 1;
      pixels_[(y0 + r) * kWidth + x0 + c] = static_cast<std::uint8_t>(on ? fg_ : ega::kBlack);
    }
  }
  cells_[(row - 1) * TextScreen::kColumns + (column - 1)] =
      Cell{ch, MakeAttribute({Ink{fg_}, Paper{bg_}})};
}

const Cell& GraphicsScreen::CellAt(int row, int column) const {
  row = std::clamp(row, 1, TextScreen::kRows);
  column = std::clamp(column, 1, TextScreen::kColumns);
  return cells_[(row - 1) * TextScreen::kColumns + (column - 1)];
}

void GraphicsScreen::SavePage() {
  saved_ = Page{pixels_, cells_, bg_};
}

void GraphicsScreen::RestorePage() {
  pixels_ = saved_.pixels;
  cells_ = saved_.cells;
  bg_ = saved_.bg;
}

// The position must be on the screen; unlike GetPixel, this does not check it.
std::uint32_t GraphicsScreen::DisplayRgb(int x, int y) const {
  return kEgaPalette[DisplayIndex(pixels_[y * kWidth + x], static_cast<std::uint8_t>(bg_))];
}

}  // namespace morva
