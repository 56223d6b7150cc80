#include "plots/design_runs.h"

#include "design/analysis.h"
#include "design/synthesis.h"
#include "design/warnings.h"
#include "plots/bode_drawing.h"

namespace morva {
namespace {

// Each F10 leaves a margin of at least 20 dB, so the chain settles after an
// adjustment of KO and one of KA; the limit only guards odd records.
constexpr int kMaxChainRuns = 8;

// The batch commands read no MORVA.CFG; the curve they do not draw is
// computed as the shipped settings have it.
constexpr float kUnscaledClosedLoop = 0;

WarningAnswer Answering(std::vector<int>& warnings, bool adjust_gains) {
  return [&warnings, adjust_gains](int code) {
    warnings.push_back(code);
    return adjust_gains && code != kPullInWarning ? kAnswerF10 : kAnswerEnter;
  };
}

}  // namespace

DesignRun RunPlotAnalysis(DesignRecord& record, DesignFlags& flags, bool adjust_gains) {
  DesignRun run;
  const DrawingOutcome outcome =
      RunBodeDrawing(record, flags, DecadeExponentOf(record.BW), kUnscaledClosedLoop,
                     Answering(run.warnings, adjust_gains));
  run.figures_computed = outcome == DrawingOutcome::FiguresComputed;
  return run;
}

DesignRun RunOldDesign(DesignRecord& record, DesignFlags& flags) {
  AnalyzeComponents(record);
  return RunPlotAnalysis(record, flags, false);
}

DesignRun RunNewDesign(DesignRecord& record, DesignFlags& flags, float r2, bool adjust_gains) {
  std::vector<int> warnings;
  SynthesisResult result = SynthesisResult::Done;
  for (int run = 0; run < kMaxChainRuns; ++run) {
    const bool may_adjust = adjust_gains && run + 1 < kMaxChainRuns;
    result = Synthesize(record, flags, Answering(warnings, may_adjust));
    if (result == SynthesisResult::RestartChain) continue;
    break;
  }
  const SynthesisFigures synthesis{
      record.K, record.WN, record.T1, record.T2, record.gain_margin_lo, record.gain_margin_hi};
  record.R2 = r2;
  ComputeComponents(record);
  if (result != SynthesisResult::SelectR2ThenPlot) AnalyzeComponents(record);
  DesignRun plot = RunPlotAnalysis(record, flags, adjust_gains);
  warnings.insert(warnings.end(), plot.warnings.begin(), plot.warnings.end());
  plot.warnings = std::move(warnings);
  plot.synthesis = synthesis;
  return plot;
}

}  // namespace morva
