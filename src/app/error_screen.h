#pragma once

#include <string>

#include "program/program.h"

namespace morva {

// Shows the failure kept in the program state and returns the screen to go
// on with: the design-file dialogue for a bad name (52, 64) or a missing file
// (53), after two seconds; for every other code, after Enter, the screen a
// failed print was asked from, else the title screen. The design record and
// the flags are not touched.
Screen ErrorScreen(Program& program);

}  // namespace morva
