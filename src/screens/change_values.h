#pragma once

#include "platform/key_codes.h"
#include "program/program.h"

namespace morva {

// "Enter Parameter you want changed": the eleven values under the letters A
// to K, changed one at a time. A new R1, C1 or R2 stands as typed until the
// next plot analyses it; any other new value runs the synthesis and the
// component computation again with the present R2. P goes to the Bode plot,
// Esc to the component screen with BW taken from the edited bandwidth. The
// letter last pressed is kept between visits: a visit that a warning ended
// inside a recalculation makes that recalculation again on the next entry.
Screen ChangeValues(Program& program);

// Whether a new value under this letter runs the synthesis again (D to K);
// a new component (A to C) stands as typed, and any other key changes nothing.
[[nodiscard]] bool RerunsSynthesis(KeyCode letter);

}  // namespace morva
