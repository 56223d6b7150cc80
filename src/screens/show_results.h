#pragma once

#include "program/program.h"

namespace morva {

// The results page: every figure of the design as the last drawing of the
// Bode plot computed it, under the title of the detector and the loop, then
// the option menu over its lower right corner. A detector type outside 1 to
// 6 (from a design file) keeps the title of the page drawn before; with none
// drawn before it fails with 5.
Screen ShowResults(Program& program);

}  // namespace morva
