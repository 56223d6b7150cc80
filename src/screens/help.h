#pragma once

#include "program/program.h"

namespace morva {

// Shows the help page of a topic over the current text screen, waits for
// Enter (nothing typed is shown) and puts the screen back as it was. The
// colour afterwards is bright white on cyan. Topics without a page show
// nothing and wait for nothing.
void ShowHelp(Program& program, int topic);

// The two-page formula sheet of the option menu: PgDn turns to the second
// page, PgUp back to the first, Enter ends it. The caller saves and restores
// the screen around it; the colour afterwards is blue on blue.
void FormulaSheet(Program& program);

}  // namespace morva
