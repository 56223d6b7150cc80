#pragma once

#include "program/program.h"

namespace morva {

// The warning window of a doubtful design (code 2 low gain margin, 3 high gain
// margin, 4 pull-in condition), drawn over the current page, text or
// graphics. Waits for Enter (answer 0) or F10 (answer 1), ignoring every
// other key; stores the answer in the warning-answer flag, puts back the
// page that the caller saved with SaveScreen and returns the answer. The
// design record is not changed: the caller applies the answer.
int DesignWarning(Program& program, int code);

// A WarningAnswer for the design mathematics that shows the window over the
// screen as it is: saves the page, then DesignWarning.
int ShowDesignWarning(Program& program, int code);

}  // namespace morva
