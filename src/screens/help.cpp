#include "screens/help.h"

namespace morva {

// The help pages have not been written yet: every topic shows nothing, and
// the formula sheet returns at once.
void ShowHelp(Program&, int) {}

void FormulaSheet(Program&) {}

}  // namespace morva
