#pragma once

#include <string>

#include "platform/graphics_screen.h"

// The curves and the figures of the step response screen.
namespace morva {

// The plot rectangle of the step response, four pixels right of the Bode
// plot's; 48 columns a time constant, 21 rows a grid division.
inline constexpr int kStepLeft = 84;
inline constexpr int kStepTop = 35;
inline constexpr int kStepRight = 564;
inline constexpr int kStepBottom = 287;

// Both curves over ten time constants, sample i at column 84+(i-1): the
// frequency-step response in yellow, the phase-step response in light green,
// one pixel each, as they are computed. The screen's clipping window keeps
// them inside the plot.
void DrawStepCurves(GraphicsScreen& screen, float DF);

// The information box's lines: "Damping = ###.###" with DF, and
// "     TL = ###.### uS" (or mS, or S) with the lock-in time.
std::string DampingText(float DF);
std::string LockinTimeText(float TL);

// The same line with its label and a blank value, for a design that has no
// lock-in time.
std::string NoLockinTimeText();

}  // namespace morva
