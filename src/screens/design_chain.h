#pragma once

#include "program/program.h"

// The design chain after the new design entry: the synthesis with its
// gain-margin warnings, the R2 selection, the components and the component
// screen. Each part is a screen of its own, so that the roads that re-enter
// the chain part-way (F10 in a warning, "R" on the component screen, Esc on
// the change-values screen) name where they go.
namespace morva {

// The synthesis (K, WN, T1, T2 and the gain-margin tests) from the wanted
// loop in the record. A warning answered with F10 raises KO or KA and runs
// the chain again; Enter on the high-margin warning leads to the R2
// selection and then straight to the Bode plot; otherwise on to the R2
// selection and the component screen.
Screen DesignChain(Program& program);

}  // namespace morva
