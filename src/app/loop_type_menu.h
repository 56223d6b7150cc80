#pragma once

#include "program/program.h"

namespace morva {

// The loop type menu and its keys: 1 active, 2 passive (on to the new design
// entry), Esc back to the title with the design kept.
Screen LoopTypeMenu(Program& program);

}  // namespace morva
