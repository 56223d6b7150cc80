#pragma once

#include "plots/bode_drawing.h"
#include "program/program.h"

namespace morva {

// The Bode plot screen, where every design road ends: sets the decade
// exponent from BW, draws the plot, then runs the key loop that the step
// response shares (TAB toggles, the arrows and page keys change the scales,
// Shift+F1 dumps the screen to the printer). Enter leads to the results
// screen; the pull-in warning of a drawing leads, in text mode, to the
// change-values screen.
Screen BodePlot(Program& program);

// The same key loop entered at the step response, drawn from the figures of
// the last drawing of the Bode plot with its scales as they were: where TAB
// on the acquisition screen leads. "A" on the step response leads to the
// acquisition screen.
Screen StepResponsePlot(Program& program);

// The plot screens again as they were left, where the user goes on after a
// failed screen dump: the step response, or the Bode plot with its present
// scales (the decade exponent as it was, not set from BW), then the same key
// loop.
Screen PlotAsItWas(Program& program);

// One whole drawing of the Bode plot in graphics mode with the present
// scales: the frame, grid, texts and magnitude scale, then the analysis,
// the plot-time warnings over the partly drawn page, the sweep and the
// figures, then the frequency labels and the prompt line. After a pull-in
// warning the drawing stops there and says so. `also`, when given, sees
// each sample of the sweep once its pixels are set.
DrawingOutcome DrawBodePlot(Program& program, const SweepSample& also = {});

// The entry of the plot screens up to their key loop: the text screen
// cleared, the decade exponent set from BW, and the Bode plot drawn.
DrawingOutcome EnterBodePlot(Program& program, const SweepSample& also = {});

}  // namespace morva
