// A full-screen dump of each printer kind, into a channel that drops the
// bytes and, for a few kinds, into a real file with one write per byte.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dump/screen_dump.h"

namespace {

using namespace morva;

class DiscardChannel : public PrinterChannel {
 public:
  void Send(std::uint8_t byte) override {
    sum += byte;
    ++count;
  }
  using PrinterChannel::Send;
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
};

// A busy screen: a frame, a grid of dotted lines, a falling curve and a
// scatter of pixels in all colours.
Video& BusyScreen() {
  static Video video = [] {
    Video v;
    v.SetGraphicsMode();
    GraphicsScreen& g = v.Graphics();
    std::uint32_t state = 1;
    for (int i = 0; i < 20000; ++i) {
      state = state * 1664525u + 1013904223u;
      g.SetPixel((state >> 8) % 640, (state >> 20) % 350, 1 + (state >> 4) % 15);
    }
    g.Rectangle(0, 0, 639, 349, 15, false);
    for (int x = 40; x < 640; x += 60) g.Line(x, 10, x, 340, 7, 0x1111);
    for (int y = 20; y < 350; y += 40) g.Line(10, y, 630, y, 7, 0x1111);
    for (int x = 0; x < 639; ++x)
      g.Line(x, 40 + x * x / 1400, x + 1, 40 + (x + 1) * (x + 1) / 1400, 14);
    return v;
  }();
  return video;
}

DumpSettings FullScreen(int kind, int mode) {
  DumpSettings s;
  s.PrinterKind = static_cast<std::int16_t>(kind);
  s.PrinterMode = static_cast<std::int16_t>(mode);
  s.XScale = 1;
  s.YScale = 1;
  s.ScreenMaxX = 639;
  s.ScreenMaxY = 349;
  return s;
}

void BM_DumpDiscard(benchmark::State& state) {
  DumpSettings s = FullScreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  s.RotateImage = static_cast<std::int16_t>(state.range(2));
  Video& video = BusyScreen();
  DiscardChannel channel;
  for (auto _ : state) {
    ScreenDump(video, s, channel);
    benchmark::DoNotOptimize(channel.sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(channel.count));
  state.counters["bytes_per_dump"] =
      static_cast<double>(channel.count) / static_cast<double>(state.iterations());
}
// kind, mode, rotated
BENCHMARK(BM_DumpDiscard)
    ->ArgNames({"kind", "mode", "rot"})
    ->Args({0, 1, 0})
    ->Args({1, 7, 0})
    ->Args({2, 0, 0})
    ->Args({3, 3, 0})
    ->Args({4, 0, 0})
    ->Args({5, 1, 0})
    ->Args({0, 1, 1})
    ->Args({3, 3, 1})
    ->Unit(benchmark::kMicrosecond);

// One write per byte into a file, as the dump does on a printer device.
void BM_DumpToFile(benchmark::State& state) {
  const DumpSettings s =
      FullScreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Video& video = BusyScreen();
  const std::string path =
      (std::filesystem::temp_directory_path() / "morva_dump_bench.prn").string();
  const PrinterPaths paths{path, path};
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
    ScreenDump(video, s, paths);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_DumpToFile)
    ->ArgNames({"kind", "mode"})
    ->Args({2, 0})
    ->Args({3, 3})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
