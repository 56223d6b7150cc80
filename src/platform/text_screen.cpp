/*
 * Keeps a grid of character cells, row after row in one array, with a cursor and current colours
 * that printing uses. Rows and columns count from 1, so each index subtracts 1 from both.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace morva {

namespace {
Cell BlankCell(int fg, int bg) {
  return Cell{' ', MakeAttribute({Ink{fg}, Paper{bg}})};
}
}  // namespace

TextScreen::TextScreen() {
  visible_.fill(BlankCell(ega::kWhite, ega::kBlack));
  hidden_ = visible_;
}

void TextScreen::Clear() {
  visible_.fill(BlankCell(fg_, bg_));
  row_ = 1;
  column_ = 1;
}

void TextScreen::SetColor(ColourPair colours) {
  // Only the low bits count: an ink of 17 becomes 1.
  fg_ = colours.ink.colour & 15;
  bg_ = colours.paper.colour & 7;
}

void TextScreen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void TextScreen::Print(std::string_view text) {
  for (char c : text) {
    // The wrap waits for the next character, so filling the last row does not scroll it, and
    // PrintLine after a full row moves down once, not twice.
    if (column_ > kColumns) NewLine();
    visible_[(row_ - 1) * kColumns + (column_ - 1)] =
        Cell{static_cast<std::uint8_t>(c), MakeAttribute({Ink{fg_}, Paper{bg_}})};
    ++column_;
  }
}

void TextScreen::PrintLine(std::string_view text) {
  Print(text);
  NewLine();
}

void TextScreen::NewLine() {
  column_ = 1;
  if (row_ == kRows) {
    Scroll();
  } else {
    ++row_;
  }
}

void TextScreen::PutChar(int row, int column, std::uint8_t ch) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  visible_[(row - 1) * kColumns + (column - 1)] = Cell{ch, MakeAttribute({Ink{fg_}, Paper{bg_}})};
}

const Cell& TextScreen::At(int row, int column) const {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  return visible_[(row - 1) * kColumns + (column - 1)];
}

void TextScreen::Scroll() {
  // A forward copy may overlap here because the target starts before the source.
  std::copy(visible_.begin() + kColumns, visible_.end(), visible_.begin());
  std::fill(visible_.end() - kColumns, visible_.end(), BlankCell(fg_, bg_));
}

}  // namespace morva
