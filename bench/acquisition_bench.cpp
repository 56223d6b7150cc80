// The acquisition simulation's goals: a run with a thousand cycle slips in
// 20 ms, the limit search of the worked example in a second, and the
// acquisition screen's answer to a key (a run and a drawing) in 50 ms; and
// a stiff loop's run and limit search, which its budget bounds.

#include <benchmark/benchmark.h>

#include "plots/acquisition.h"
#include "plots/design_runs.h"
#include "program/program.h"
#include "screens/acquisition_screen.h"
#include "support/design_fixture.h"

namespace {

using namespace morva;

// The worked example: the test gains with R1 15000, C1 0.047 uF, R2 1000.
DesignRecord WorkedExample(float loop_type) {
  DesignRecord r = testing::StandardTestComponents(loop_type, 1);
  DesignFlags flags;
  RunOldDesign(r, flags);
  return r;
}

// A thousand slips: the active loop pulling in from 3.17 FP, the passive
// loop beating just outside FP for 40 ms.
void BM_ThousandSlips(benchmark::State& state) {
  const bool passive = state.range(0) == 1;
  const DesignRecord r = WorkedExample(passive ? kPassiveLoop : kActiveLoop);
  AcquisitionSettings s;
  s.keep_series = false;
  s.offset_hz = (passive ? 1.05 : 3.17) * r.FP;
  s.duration_s = passive ? 0.04 : 0.02;
  long long slips = 0;
  for (auto _ : state) {
    const AcquisitionResult run = SimulateAcquisition(r, s);
    slips = run.slips;
    benchmark::DoNotOptimize(run.lock_time_s);
  }
  state.counters["slips"] = static_cast<double>(slips);
}
BENCHMARK(BM_ThousandSlips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LimitsOfTheWorkedExample(benchmark::State& state) {
  const DesignRecord r = WorkedExample(state.range(0) == 1 ? kPassiveLoop : kActiveLoop);
  for (auto _ : state) {
    const AcquisitionLimits l = FindAcquisitionLimits(r, {});
    benchmark::DoNotOptimize(l.steps);
  }
}
BENCHMARK(BM_LimitsOfTheWorkedExample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A stiff loop (active, detector 2, a damping factor of about 100): its run
// at 0.8 FP, and its limit search, which stops at the budget of steps.
DesignRecord StiffLoop(float detector) {
  DesignRecord r = testing::StiffTestComponents(detector);
  DesignFlags flags;
  RunOldDesign(r, flags);
  return r;
}

void BM_StiffRun(benchmark::State& state) {
  const DesignRecord r = StiffLoop(static_cast<float>(state.range(0)));
  AcquisitionSettings s;
  s.keep_series = false;
  s.offset_hz = 0.8 * r.FP;
  long long steps = 0;
  for (auto _ : state) {
    const AcquisitionResult run = SimulateAcquisition(r, s);
    steps = run.steps;
    benchmark::DoNotOptimize(run.lock_time_s);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_StiffRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StiffLimits(benchmark::State& state) {
  const DesignRecord r = StiffLoop(static_cast<float>(state.range(0)));
  long long steps = 0;
  for (auto _ : state) {
    const AcquisitionLimits l = FindAcquisitionLimits(r, {});
    steps = l.steps;
    benchmark::DoNotOptimize(l.steps);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_StiffLimits)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The tri-state worked example (active) far beyond FL: its run at 64 FL
// (pulling in from many thousands of cycles out and back, 0.289 s), and its
// limit search, which its budget ends (its limits, near 4.7 MHz, take some
// 224 million steps).
void BM_TriStateFarRun(benchmark::State& state) {
  DesignRecord r = WorkedExample(kActiveLoop);
  r.detector_type = 6;
  DesignFlags flags;
  RunOldDesign(r, flags);
  AcquisitionSettings s;
  s.keep_series = false;
  s.offset_hz = 64 * r.FL;
  s.duration_s = 1;
  long long steps = 0;
  for (auto _ : state) {
    const AcquisitionResult run = SimulateAcquisition(r, s);
    steps = run.steps;
    benchmark::DoNotOptimize(run.lock_time_s);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_TriStateFarRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TriStateLimits(benchmark::State& state) {
  DesignRecord r = WorkedExample(kActiveLoop);
  r.detector_type = 6;
  DesignFlags flags;
  RunOldDesign(r, flags);
  long long steps = 0;
  for (auto _ : state) {
    const AcquisitionLimits l = FindAcquisitionLimits(r, {});
    steps = l.steps;
    benchmark::DoNotOptimize(l.steps);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_TriStateLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

class QuietBackend final : public Backend {
 public:
  void Present(const Video&) override {}
  KeyCode PollKey() override { return key::kEnter; }
  void Pause(double) override {}
  void Bell() override {}
};

// Up on the screen from 0.8 FP: the run at 0.88 FP and the whole drawing.
void BM_ScreenKey(benchmark::State& state) {
  QuietBackend backend;
  Program program(backend, Options{});
  program.record = WorkedExample(state.range(0) == 1 ? kPassiveLoop : kActiveLoop);
  AcquisitionView view;
  view.settings.offset_hz = StartingOffset(program.record) * 1.1;
  view.settings.duration_s = ScreenDuration(program.record, view.settings.offset_hz);
  for (auto _ : state) {
    view.result = SimulateAcquisition(program.record, view.settings);
    DrawAcquisition(program, view);
    benchmark::DoNotOptimize(program.video.Graphics().Pixels().data());
  }
}
BENCHMARK(BM_ScreenKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
