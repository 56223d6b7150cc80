#pragma once

#include "program/program.h"

namespace morva {

// "INPUT DESIGN PARAMETERS": the wanted loop of a new design, field by field
// (BW, DF, KV, KD, the detector pop-up, KA, KO for the active loop only, N,
// FR), then on to the design chain. "R" in a field starts the entry again,
// Esc goes back to the title; the values typed so far stay in the record.
Screen NewDesignEntry(Program& program);

}  // namespace morva
