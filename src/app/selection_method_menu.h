#pragma once

#include "program/program.h"

namespace morva {

// The selection method menu, drawn and keyed here: M the old design entry, S a design
// file, Esc a program restart.
Screen SelectionMethodMenu(Program& program);

}  // namespace morva
