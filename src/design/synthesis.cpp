/*
 * Turns the wanted bandwidth and damping into loop gain and time constants, tests the gain
 * margins, and sizes the components once R2 is chosen. All steps share one record, so order
 * matters. An F10 answer changes only a gain; the time constants keep their old values until the
 * chain restarts.
 */
#include "design/synthesis.h"

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"

namespace morva {

using checked::Div;
using checked::Sqrt;
using checked::Store;

void SynthesizeTimeConstants(DesignRecord& r) {
  const double df = r.DF;
  // With DF = 1 this is 3, so WN becomes W3 / sqrt(3 + sqrt(10)), about W3 / 2.48.
  const float dw = Store(1.0 + 2.0 * df * df);
  r.WN = Store(Div(r.W3, Sqrt(dw + Sqrt(static_cast<double>(dw) * dw + 1.0))));
  r.K = Store(Div(static_cast<double>(r.KA) * r.KD * r.KV, r.N));
  const double wn = r.WN;
  if (r.loop_type == kPassiveLoop) {
    r.T2 = Store(Div(2.0 * df, wn) - Div(1.0, r.K));
    // T1 and T2 together make K / WN^2, so T2 must be stored first.
    r.T1 = Store(Div(r.K, wn * wn) - r.T2);
    r.KO = 1;
  } else {
    r.T2 = Store(Div(2.0 * df, wn));
    r.T1 = Store(Div(r.K, wn * wn));
  }
}

std::optional<GainWarning> SynthesisLowMarginTest(DesignRecord& r, const DesignFlags& flags) {
  if (flags.loaded_from_file != 0) return std::nullopt;
  r.gain_margin_lo = LowGainMargin(r);
  // A passive loop keeps its margin but gets no warning: SynthesizeTimeConstants would reset an
  // adjusted KO to 1.
  if (r.loop_type != kActiveLoop) return std::nullopt;
  return MarginWarning(kLowMarginWarning, r.gain_margin_lo);
}

std::optional<GainWarning> SynthesisHighMarginTest(DesignRecord& r, const DesignFlags& flags) {
  if (flags.loaded_from_file != 0) return std::nullopt;
  r.gain_margin_hi = HighGainMargin(r);
  return MarginWarning(kHighMarginWarning, r.gain_margin_hi);
}

SynthesisResult Synthesize(DesignRecord& r, DesignFlags& flags, const WarningAnswer& answer) {
  SynthesizeTimeConstants(r);
  if (const auto low = SynthesisLowMarginTest(r, flags)) {
    const int given = answer(low->code);
    NoteAnswer(flags, given);
    if (given == kAnswerF10) {
      ApplyGainAdjustment(r, *low, MarginStage::Synthesis);
      return SynthesisResult::RestartChain;
    }
  }
  if (const auto high = SynthesisHighMarginTest(r, flags)) {
    const int given = answer(high->code);
    NoteAnswer(flags, given);
    if (given == kAnswerF10) {
      ApplyGainAdjustment(r, *high, MarginStage::Synthesis);
      return SynthesisResult::RestartChain;
    }
    return SynthesisResult::SelectR2ThenPlot;
  }
  return SynthesisResult::Done;
}

void ComputeComponents(DesignRecord& r) {
  r.C1 = Store(Div(r.T2, r.R2));
  // Divides by the C1 just stored: T2 = 0.002, R2 = 1000 and T1 = 0.01 give C1 = 0.000002, R1 =
  // 5000.
  r.R1 = Store(Div(r.T1, r.C1));
}

}  // namespace morva
