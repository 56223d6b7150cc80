#pragma once

#include "program/program.h"

namespace morva {

// The R2 selection screen of the design chain, then C1 and R1 from the
// chosen R2, then the component screen. Esc takes the default R2 of 1000 ohms
// in the first design of a run; when an R2 exists already it leaves for the
// change-values screen with the components as they were.
Screen SelectR2(Program& program);

// The same, ending on the Bode plot instead of the component screen: the road
// after a high-margin warning answered with Enter.
Screen SelectR2ThenPlot(Program& program);

}  // namespace morva
