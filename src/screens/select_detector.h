#pragma once

#include "program/program.h"

namespace morva {

// The detector pop-up over the entry screens: 1 to 6 choose that detector
// type, Enter the default type 1; every other key, Esc included, is ignored.
// Stores the type in the design record. The caller saves and restores the
// screen around it.
void SelectDetector(Program& program);

}  // namespace morva
