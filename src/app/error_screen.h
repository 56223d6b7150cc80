#pragma once

#include <string>

#include "app/program.h"

namespace morva {

// The message line of an error code, blanks included; empty for a code that
// has none.
std::string ErrorMessage(int code);

// Shows the failure kept in the program state and returns the screen to go
// on with: the design-file dialogue for a bad name (52, 64) or a missing file
// (53), after two seconds; the title screen, after Enter, for every other
// code. The design record and the flags are not touched.
Screen ErrorScreen(Program& program);

}  // namespace morva
