#pragma once

#include "program/program.h"

namespace morva {

// The two graphics pages that show which part of the loop filter is R1, C1
// and R2: the active loop's op-amp integrator, then, after Enter, the
// passive lag-lead network; Enter turns the page again. Esc goes back to the
// title in text mode, yellow on black. No design value is read or changed.
Screen CircuitDescription(Program& program);

}  // namespace morva
