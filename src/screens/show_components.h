#pragma once

#include "program/program.h"

namespace morva {

// The component screen: R1, C1 and R2 with the keys R (the design chain
// again), S (standard values typed in, then the Bode plot), H (help) and
// Enter (the analysis of the components, then the Bode plot).
Screen ShowComponents(Program& program);

}  // namespace morva
