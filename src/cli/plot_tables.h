#pragma once

#include <string>
#include <vector>

#include "cli/plot_drawing.h"

// The CSV tables of `morva plot`: the curves of a drawn plot, one line per
// sample, under a commented header that names the design.
namespace morva {

// The Bode plot: each sample's frequency, each curve in dB (the phase
// margin in degrees) and the markers found on it; the marker frequencies in
// the header.
std::string BodeTable(const Program& program, const std::vector<BodeRow>& rows);

// The step response: each sample's time, in seconds and in time constants,
// and both curves in degrees.
std::string StepTable(const Program& program);

}  // namespace morva
