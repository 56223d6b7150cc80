// One whole drawing of each plot screen as a key press makes it: for the
// Bode plot the frame, grid and texts, the analysis, the sweep with its
// pixels and markers, the figures, the labels and the prompt; for the step
// response its grid, texts, both curves and the information box. Each
// drawing is then handed to a backend that does nothing with it. And the
// picture of a Bode plot written to a PNG file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "design/analysis.h"
#include "design/constants.h"
#include "files/config_files.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "screens/bode_plot.h"
#include "screens/step_response.h"
#include "support/design_fixture.h"

namespace {

using namespace morva;

class NullBackend : public Backend {
 public:
  void Present(const Video& video) override { benchmark::DoNotOptimize(&video); }
  KeyCode PollKey() override { return key::kNone; }
  double TimeOfDay() override { return 0; }
  void Pause(double) override {}
  DateTime Now() override { return DateTime{}; }
  void Bell() override {}
};

// The worked example (test gains, R1 = 15000 ohms, C1 = 0.047 uF, R2 = 1000
// ohms) as the roads leave it before the plot, its warnings shown.
Program WorkedExample(NullBackend& backend, float loop_type, float detector_type) {
  Program program(backend, Options{});
  program.config = DefaultProgramConfig();
  DesignRecord& r = program.record;
  r = testing::StandardTestComponents(loop_type, detector_type);
  AnalyzeComponents(r);
  program.flags = {0, 1};
  program.plot.decade_exponent = 4;
  return program;
}

void BM_BodePlotDrawing(benchmark::State& state) {
  NullBackend backend;
  Program program = WorkedExample(backend, state.range(0) == 0 ? kActiveLoop : kPassiveLoop, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawBodePlot(program));
    program.backend->Present(program.video);
  }
}
BENCHMARK(BM_BodePlotDrawing)->ArgName("passive")->Arg(0)->Arg(1);

void BM_StepResponseDrawing(benchmark::State& state) {
  NullBackend backend;
  Program program = WorkedExample(backend, kActiveLoop, 1);
  (void)DrawBodePlot(program);
  // 0.5 and 0.707 under-damped, 1 critically damped, 2 over-damped.
  program.record.DF = static_cast<float>(state.range(0)) / 1000.0f;
  for (auto _ : state) {
    StepResponse(program);
    program.backend->Present(program.video);
  }
}
BENCHMARK(BM_StepResponseDrawing)->ArgName("DF_x1000")->Arg(500)->Arg(707)->Arg(1000)->Arg(2000);

// The picture of a drawn Bode plot written as a snapshot writes it: the
// screen rendered to colours and encoded as a PNG file.
void BM_BodePlotPng(benchmark::State& state) {
  NullBackend backend;
  Program program = WorkedExample(backend, kActiveLoop, 1);
  (void)DrawBodePlot(program);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("morva_bench_" + std::to_string(getpid()) + ".png"))
                               .string();
  std::string error;
  for (auto _ : state) {
    if (!WritePalettePng(path, GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                         RenderIndices(program.video), kEgaPalette, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_BodePlotPng)->Unit(benchmark::kMillisecond);

// The same picture made in memory only: what the encoding costs without the
// file system's share (a new file beside the old one, flushed to the disk
// and renamed into place).
void BM_BodePlotPngInMemory(benchmark::State& state) {
  NullBackend backend;
  Program program = WorkedExample(backend, kActiveLoop, 1);
  (void)DrawBodePlot(program);
  std::string bytes;
  std::string error;
  for (auto _ : state) {
    if (!EncodePalettePng(GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                          RenderIndices(program.video), kEgaPalette, bytes, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_BodePlotPngInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
