#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/palette.h"

namespace morva {

// One character cell of the text screen: a code page 437 character and its
// attribute (foreground in the low four bits, background 0..7 above them).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = MakeAttribute({ink::kWhite, paper::kBlack});
  bool operator==(const Cell&) const = default;
};

// The 80x25 colour text screen held in memory: a visible page, a hidden page
// for SaveScreen/RestoreScreen, the current colour pair and write position.
// Rows and columns count from 1. Writes never fail: what falls outside the
// screen wraps to the next row, and a write below the last row scrolls.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Page = std::array<Cell, kRows * kColumns>;

  TextScreen();

  // Fills the visible page with blanks in the current colour and puts the
  // write position at (1, 1).
  void Clear();

  // Sets the colour pair of later writes; a paper of 8..15 is kept as 0..7,
  // as the attribute holds only three background bits.
  void SetColor(ColourPair colours);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  void Locate(int row, int column);
  int Row() const { return row_; }
  int Column() const { return column_; }

  // Writes code page 437 bytes from the write position onward.
  void Print(std::string_view text);
  // Writes, then moves to column 1 of the next row.
  void PrintLine(std::string_view text);
  void NewLine();
  // Writes one character at (row, column) in the current colour; the write
  // position does not move. Positions outside the screen are ignored.
  void PutChar(int row, int column, std::uint8_t ch);

  const Cell& At(int row, int column) const;
  const Page& Visible() const { return visible_; }

  void SaveScreen() { hidden_ = visible_; }
  void RestoreScreen() { visible_ = hidden_; }

  // Where the program waits for a line of typed text, the window shows a
  // blinking cursor.
  void ShowCursor(bool on) { cursor_visible_ = on; }
  bool CursorVisible() const { return cursor_visible_; }

 private:
  void Scroll();

  Page visible_{};
  Page hidden_{};
  int fg_ = ega::kWhite;
  int bg_ = ega::kBlack;
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = false;
};

}  // namespace morva
