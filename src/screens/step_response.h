#pragma once

#include "program/program.h"

namespace morva {

// The step response screen, drawn by the Bode plot's key loop on TAB: the
// phase error after a step of the input frequency and after a step of the
// input phase over ten time constants 1/WN, with the damping factor and the
// lock-in time of the last drawing of the Bode plot. Sets the plot mode to 1
// and returns to the key loop, which it shares with the Bode plot.
void StepResponse(Program& program);

}  // namespace morva
