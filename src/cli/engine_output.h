#pragma once

#include <iosfwd>
#include <string>

#include "design/design_record.h"
#include "plots/design_runs.h"

// The two outputs of the design commands: one JSON object with every value
// as its stored 32-bit float (printed so that it reads back to the same
// float, null for a figure the program did not compute), or a readable table
// in the units of the results screen.
namespace morva {

// The shortest text that reads back to `value` ("15000", "4.7e-05").
std::string FloatText(float value);

// Whether the run computed the detector figures (FL, TL, FT, FP, TP): the
// pull-in test passed and the detector type is one of the six.
bool DetectorFiguresComputed(const DesignRecord& record, const DesignRun& run);

void WriteDesignJson(std::ostream& out, const DesignRecord& record, const DesignRun& run);
void WriteDesignTable(std::ostream& out, const DesignRecord& record, const DesignRun& run);

}  // namespace morva
