#pragma once

#include <functional>
#include <string>

#include "design/design_record.h"
#include "design/warnings.h"
#include "platform/graphics_screen.h"
#include "plots/response_model.h"

// What one drawing of the Bode plot computes, and where it puts its pixels.
// The screen, the batch commands and the benchmarks all run the same
// sequence; the screen alone hands each sample on to set its pixels.
namespace morva {

// The plot rectangle of the Bode plot; 120 columns a decade, 42 rows a grid
// division.
inline constexpr int kBodeLeft = 80;
inline constexpr int kBodeTop = 35;
inline constexpr int kBodeRight = 560;
inline constexpr int kBodeBottom = 287;

// The decade exponent D a visit of the plot screens starts with: the number
// of decimal digits of the integer part of BW, so that BW lies in the third
// decade of the window (1 below 10 Hz, 4 for 1000 to 9999 Hz).
int DecadeExponentOf(float bw_hz);

// One sample of the sweep as it is computed: its index (1..481), the
// response and the markers found on it.
using SweepSample =
    std::function<void(int sample, const FrequencyResponse& response, const Markers& markers)>;

// The sweep of one drawing: the 481 samples of decade exponent D for the
// loop as the analysis left it in `record`, in increasing i, each handed to
// `sample` (when one is given) as soon as it is computed. A run-time
// failure is raised at the sample where it happens, after the samples before
// it were handed on.
void RunBodeSweep(const DesignRecord& record, int decade_exponent, float closed_loop_scaling,
                  const SweepSample& sample);

enum class DrawingOutcome {
  FiguresComputed,
  PullInWarning,  // warning 4 was shown: the figures after the pull-in test were not computed
};

// The computations of one drawing, in the order the Bode plot makes them:
// the analysis of the components; the plot-time gain-margin tests unless the
// plot has tested them since the last warning was answered or that answer
// was F10, each warning shown through `answer` (after an F10 adjustment the
// analysis runs again, so the sweep and the figures use the adjusted gain);
// the margins noted as tested by the plot (flags.plot_margins_tested); the
// sweep of the 481 samples of decade exponent D, each handed to `sample`
// when one is given; the VCO noise; the figures. A failed pull-in test
// shows warning 4 through `answer`, stores its answer and gives
// PullInWarning: the caller then leaves for the change-values screen. A
// run-time failure is raised as RunError and leaves the record as far as it
// was written.
[[nodiscard]] DrawingOutcome RunBodeDrawing(DesignRecord& record, DesignFlags& flags,
                                            int decade_exponent, float closed_loop_scaling,
                                            const WarningAnswer& answer,
                                            const SweepSample& sample = {});

// Sets the pixels of one sample at column 80+(i-1) as the Bode plot draws
// them: the filter (15), closed-loop (9), error (10), phase-margin (14) and
// open-loop (12) curves, then the ticks of each marker found, in the order fn
// (13), f1 (14), f2 (10), fx (12), fr (11): on the four magnitude curves, on
// the bottom edge, and for fn and fx on the phase-margin curve. The screen's
// clipping window keeps every pixel inside the plot.
void DrawBodeSample(GraphicsScreen& screen, int sample, const FrequencyResponse& response,
                    const Markers& markers, int vertical_offset, int magnitude_range);

// The label of a magnitude grid line, line 0 the top one to line 6 the
// bottom: its dB value in "####", the top and bottom ones followed by " dBV".
std::string MagnitudeLabel(int line, int vertical_offset, int magnitude_range);

// The label of the decade line 10^exponent Hz under the plot: ".#### HZ"
// below 1 Hz, "### HZ  ", "###KHZ  ", "###MHZ  " from 1 Hz, 1 kHz, 1 MHz
// up, and "###GHZ  " from 1 GHz up.
std::string DecadeLabel(int exponent);

// A colour of MORVA.CFG as the plots draw it: rounded to the nearest whole
// number (an exact half to the even one), then its low four bits, as the
// adapter takes a colour number; an infinite value or one that is not a
// number is colour 0.
int PlotColour(float configured);

}  // namespace morva
