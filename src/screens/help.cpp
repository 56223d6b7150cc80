#include "screens/help.h"

namespace morva {

// The help pages have not been written yet: every topic shows nothing.
void ShowHelp(Program&, int) {}

}  // namespace morva
