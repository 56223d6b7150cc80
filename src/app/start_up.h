#pragma once

#include "program/program.h"

namespace morva {

// Start-up: text mode, the file naming, the configuration files, the
// defaults. Run at the start of the program and after every restart, on a
// fresh program state.
void StartUp(Program& program);

// Quit: white on black, text mode, and the program ends.
void QuitProgram(Program& program);

}  // namespace morva
