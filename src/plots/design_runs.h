#pragma once

#include <optional>
#include <vector>

#include "design/design_record.h"

// The two roads through the design mathematics without screens, as the
// interactive program takes them up to its results screen. A caller may rely
// on these rules: the record holds every value the road stored, including
// the ones written before a run-time failure (which is thrown as RunError);
// the flags end as the interactive program leaves them; `warnings` lists the
// codes of the design warnings in the order they arose (2, 3, 4, see
// design/warnings.h), each answered with Enter unless gains are adjusted.
namespace morva {

// K, WN, T1, T2 and the margins as the last synthesis stored them.
struct SynthesisFigures {
  float K = 0;
  float WN = 0;
  float T1 = 0;
  float T2 = 0;
  float gain_margin_lo = 0;
  float gain_margin_hi = 0;
};

struct DesignRun {
  std::vector<int> warnings;
  // False when the pull-in test failed: the reference suppression, noise,
  // phase margin, gain margins and detector figures were not computed.
  bool figures_computed = false;
  std::optional<SynthesisFigures> synthesis;  // set by RunNewDesign only
};

// The first drawing of the Bode plot, as plots/bode_drawing.h runs it, with
// the decade exponent that the record's BW gives on entering the plot and
// the closed-loop curve unscaled: the analysis of the components, the
// plot-time gain-margin tests (unless the plot has tested them since the
// last warning was answered or that answer was F10; F10 when `adjust_gains`,
// then the analysis again), the margins noted as tested by the plot
// (flags.plot_margins_tested), the sweep, the VCO noise and the figures.
DesignRun RunPlotAnalysis(DesignRecord& record, DesignFlags& flags, bool adjust_gains);

// Old design entry: the record holds the loop type, detector type, R1, C1,
// R2, KV (rad/s/V), KD, KA, KO, N and FR; the entry analyses them, then the
// Bode plot is drawn, every warning answered with Enter.
DesignRun RunOldDesign(DesignRecord& record, DesignFlags& flags);

// New design entry and the design chain: the record holds the loop type,
// detector type, BW, W3, DF, KV (rad/s/V), KD, KA, KO, N and FR. Synthesis
// with its gain-margin warnings (F10 when `adjust_gains`: the gain adjusted
// and the chain run again), R2 := `r2`, the components, the analysis of the
// component screen's Enter (not on the road of an Enter to the high-margin
// warning, which goes straight to the plot), then the Bode plot.
DesignRun RunNewDesign(DesignRecord& record, DesignFlags& flags, float r2, bool adjust_gains);

}  // namespace morva
