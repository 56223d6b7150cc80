#pragma once

#include "program/program.h"

namespace morva {

// Shows the help page of a topic over the current screen, waits for its exit
// key and puts the screen back. Topics without a page show nothing.
void ShowHelp(Program& program, int topic);

// The two-page formula sheet of the option menu; returns on Enter. The
// caller saves and restores the screen around it.
void FormulaSheet(Program& program);

}  // namespace morva
