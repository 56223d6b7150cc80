#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/palette.h"
#include "program/program.h"

// The pieces every screen is built from: key reading, the bell, the framed
// box, text at a row and column, saving the screen around pop-ups and reading
// a typed line. The box, the text and the saved page follow the current video
// mode: in text mode they work on the text page, in graphics mode on the
// graphics page (text in 8x14 character cells, the page saved and restored
// pixel for pixel), so a window over a plot is the same call as over a text
// screen.
namespace morva {

// Shows the screen as it is and returns the key waiting, or 0 when none;
// never waits for a key.
KeyCode ReadKey(Program& program);

// Waits until a key arrives and returns it.
KeyCode WaitKey(Program& program);

// Sounds the bell once.
void Beep(Program& program);

// Where a framed box stands: its centre cell and the size of its interior.
struct Box {
  int row;
  int column;
  int height;
  int width;
};

// A framed, filled box around (box.row, box.column): a double-line frame in
// the frame's colours, a one-cell margin on the frame's paper just inside its
// left and right edges, and an interior of width + 1 columns by height + 1
// rows. Odd sizes are first reduced by one. Afterwards the current colour is
// the interior's paper as ink on itself.
void FrameBox(Video& video, const Box& box, ColourPair frame, Paper interior);
void FrameBox(TextScreen& screen, const Box& box, ColourPair frame, Paper interior);

// Sets the colour pair of later writes on the current page.
void SetColor(Video& video, ColourPair colours);

// Writes text at (row, column) in the colour pair, which stays the current
// colour afterwards; the write position follows the text.
void PrintAt(Video& video, int row, int column, ColourPair colours, std::string_view text);

// One text of a screen's layout table.
struct ScreenText {
  int row;
  int column;
  ColourPair colours;
  std::string_view text;
};

// Writes each text of a layout table in its colours, in the table's order.
void PrintTexts(Video& video, std::span<const ScreenText> texts);

// Sets the write position of the current page.
void Locate(Video& video, int row, int column);

// Clears the current page: the text page in the current colour, the graphics
// page to colour 0.
void ClearScreen(Video& video);

// The whole visible page of the current mode to the hidden page and back; the
// write position and the colour are not saved.
void SaveScreen(Program& program);
void RestoreScreen(Program& program);

// Reads one line of typed text up to Enter from the write position on, in
// the current colour, with a blinking cursor; Backspace takes back the last
// character. At most `max_length` characters are kept.
std::string LineInput(Program& program, std::size_t max_length = 255);

// Waits for a typed line up to Enter at the write position, with the cursor
// there, and writes nothing: what is typed is neither shown nor kept.
void HiddenLineInput(Program& program);

}  // namespace morva
