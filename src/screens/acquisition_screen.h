#pragma once

#include <optional>

#include "plots/acquisition.h"
#include "program/program.h"

namespace morva {

// What the title names while the step response or the option menu shows:
// the key that leads to the acquisition screen.
inline constexpr char kAcquisitionHint[] = "A: acquisition";

// One picture of the acquisition screen: the run and, once searched, the
// limits.
struct AcquisitionView {
  AcquisitionSettings settings;
  AcquisitionResult result;
  std::optional<AcquisitionLimits> limits;
};

// The steps a run of the screen may take (about a second).
inline constexpr long long kMostScreenSteps = 10'000'000;

// The offset the screen starts from: 0.8*FP (1 Hz when the design has no
// pull-in range).
double StartingOffset(const DesignRecord& record);

// The run's length on the screen: the default duration rounded up to 1, 2,
// 2.5 or 5 times a power of ten, so that the time axis reads in round
// numbers.
double ScreenDuration(const DesignRecord& record, double offset_hz);

// Draws the whole screen in graphics mode: the frequency error (over the
// offset) and the phase error (in cycles from the start) against time,
// the box of the run beside FL, FP and FT, the limits when searched, and
// the prompt line.
void DrawAcquisition(Program& program, const AcquisitionView& view);

// The acquisition screen, reached with "A" from the step response and from
// the option menu: a run of the design of the last Bode drawing from 0.8*FP
// and phase 0. Up/Down change the offset by 10 %, PgUp/PgDn the starting
// phase by 45 degrees, "O" types an offset, "L" searches the limits,
// Shift+F1 dumps the screen to the printer, TAB goes to the step response
// and Enter to the results.
Screen AcquisitionScreen(Program& program);

}  // namespace morva
