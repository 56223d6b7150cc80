#pragma once

#include <string>

#include "app/program.h"
#include "platform/key_codes.h"

// The pieces every text screen is built from: key reading, the bell, the
// framed box, saving the screen around pop-ups and reading a typed line.
namespace morva {

// Shows the screen as it is and returns the key waiting, or 0 when none;
// never waits for a key.
KeyCode ReadKey(Program& program);

// Waits until a key arrives and returns it.
KeyCode WaitKey(Program& program);

// Sounds the bell once.
void Beep(Program& program);

// A framed, filled box around (row, column): a double-line frame in the frame
// colours, a one-cell margin in the frame background just inside its left and
// right edges, and an interior of width + 1 columns by height + 1 rows. Odd
// sizes are first reduced by one. Afterwards the current colour is the
// interior colour on itself.
void FrameBox(TextScreen& screen, int row, int column, int height, int width, int frame_background,
              int frame_foreground, int interior);

// The whole visible text page to the hidden page and back; the write position
// and the colour are not saved.
inline void SaveScreen(Program& program) {
  program.video.Text().SaveScreen();
}
inline void RestoreScreen(Program& program) {
  program.video.Text().RestoreScreen();
}

// Reads one line of typed text up to Enter from the write position on, in
// the current colour, with a blinking cursor; Backspace takes back the last
// character. At most `max_length` characters are kept.
std::string LineInput(Program& program, std::size_t max_length = 255);

}  // namespace morva
