#pragma once

#include "program/program.h"

namespace morva {

// "Select Option": the menu over the results page and its keys. Shift+F1
// prints the documentation report on LPT1 and shows the menu again; F2
// restarts the program; F3 changes values; F4 shows the Bode plot again; F5
// saves the design to a file; H shows the formula sheet; Q ends the program
// at once, nothing saved.
Screen OptionMenu(Program& program);

}  // namespace morva
