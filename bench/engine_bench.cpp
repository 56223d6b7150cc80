// Costs of the design mathematics: one analysis with its figures, one Bode
// sweep of 481 samples, one step response of 481 samples, and the tolerance
// spread of `morva tolerance` from 10000 to 10000000 designs.
#include <benchmark/benchmark.h>

#include <thread>

#include "design/analysis.h"
#include "design/constants.h"
#include "design/design_record.h"
#include "plots/bode_drawing.h"
#include "plots/response_model.h"
#include "plots/tolerance_spread.h"
#include "support/design_fixture.h"

namespace {

using namespace morva;

DesignRecord StandardLoop(float detector_type, float DF_override = 0) {
  DesignRecord r = testing::StandardTestComponents(kActiveLoop, detector_type);
  AnalyzeComponents(r);
  if (DF_override != 0) r.DF = DF_override;
  return r;
}

void BM_AnalysisWithFigures(benchmark::State& state) {
  DesignRecord r = StandardLoop(6);
  const DesignFlags flags;
  for (auto _ : state) {
    AnalyzeComponents(r);
    VcoNoise(r);
    benchmark::DoNotOptimize(ComputeFigures(r, flags));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AnalysisWithFigures);

// The sweep as a drawing makes it, each sample turned into its five pixel
// rows and its markers.
void BM_BodeSweep(benchmark::State& state) {
  DesignRecord r = StandardLoop(1);
  for (auto _ : state) {
    int sum = 0;
    RunBodeSweep(r, 4, 0, [&sum](int, const FrequencyResponse& response, const Markers& markers) {
      sum += MagnitudeRow(response.filter_db, 161, 120) +
             MagnitudeRow(response.open_loop_db, 161, 120) +
             MagnitudeRow(response.closed_loop_db, 161, 120) +
             MagnitudeRow(response.error_db, 161, 120) + PhaseMarginRow(response.PHI) +
             markers.Any();
    });
    // The plot computes the VCO noise once, after the sweep.
    VcoNoise(r);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(r.vco_noise);
  }
}
BENCHMARK(BM_BodeSweep);

void BM_StepResponse(benchmark::State& state) {
  const float DF = static_cast<float>(state.range(0)) / 1000.0f;
  for (auto _ : state) {
    int sum = 0;
    for (int i = 1; i <= kSweepSamples; ++i) {
      const StepSample s = StepResponseAt(i, DF);
      sum += FrequencyStepRow(s.A) + PhaseStepRow(s.B);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StepResponse)->Arg(707)->Arg(1000)->Arg(2000);

// The nominal design, N drawn designs each analysed with its figures, and
// the spread of eleven figures, on 1, 2, 4 or 8 threads or on every core
// (threads 0).
void BM_ToleranceSpread(benchmark::State& state) {
  DesignRecord inputs = StandardLoop(1);
  const Tolerances tolerances{1, 5, 2, 2};
  SpreadSettings settings;
  settings.threads = state.range(1) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                         : static_cast<int>(state.range(1));
  // The figures' memory is faulted in once, before the timed runs, as a
  // caller that keeps a workspace has it.
  static SpreadWorkspace workspace;
  settings.workspace = &workspace;
  RunToleranceSpread(inputs, tolerances, state.range(0), 1, settings);
  for (auto _ : state) {
    const ToleranceSpread spread =
        RunToleranceSpread(inputs, tolerances, state.range(0), 1, settings);
    benchmark::DoNotOptimize(spread.figures);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ToleranceSpread)
    ->ArgNames({"samples", "threads"})
    ->ArgsProduct({{10000, 100000, 1000000, 10000000}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
