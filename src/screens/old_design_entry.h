#pragma once

#include "program/program.h"

namespace morva {

// "Enter Values for Old Design": the loop type, then a loop as built (R1, C1,
// R2, KV, KD, the detector pop-up, KA, KO for the active loop only, N, FR),
// analysed from its components; BW becomes the computed 3 dB bandwidth and
// the Bode plot follows. Esc in the loop type menu or in a field goes back to
// the title with the values typed so far kept.
Screen OldDesignEntry(Program& program);

}  // namespace morva
