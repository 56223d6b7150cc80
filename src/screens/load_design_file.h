#pragma once

#include "program/program.h"

namespace morva {

// "Enter Design File Name (.MRV assumed) then <CR>": lists the design files
// of the current directory, reads a name and loads that design, analysed
// from its components and marked as loaded from a file. Returns the Bode plot
// after a load, the title after an empty name ("No File Selected!"). A load
// that fails for any reason leaves the design record and the flags exactly as
// they were: a bad name raises 64, a missing file 53, a short file 62.
Screen LoadDesignFile(Program& program);

}  // namespace morva
