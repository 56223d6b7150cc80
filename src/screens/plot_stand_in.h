#pragma once

#include "program/program.h"

namespace morva {

// Where every design road ends until the Bode plot screen is built: a plain
// text page that says so, back to the title on any key.
Screen PlotStandIn(Program& program);

}  // namespace morva
