#pragma once

#include "program/program.h"

namespace morva {

// The selection method menu and its keys: M the old design entry, S a design
// file, Esc a program restart.
Screen SelectionMethodMenu(Program& program);

}  // namespace morva
