#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "design/analysis.h"
#include "design/design_record.h"
#include "design/figures.h"
#include "design/loop_noise.h"
#include "plots/design_runs.h"

// How far a loop's figures move when its parts are drawn within their
// tolerances: many random designs around a nominal one, each analysed, and
// the spread of each figure over those that passed.
namespace morva {

// Half-widths of the tolerance bands in percent: each part is drawn
// uniformly from nominal*(1 - t/100) to nominal*(1 + t/100).
struct Tolerances {
  double R_percent = 0;   // R1 and R2
  double C_percent = 0;   // C1
  double KV_percent = 0;  // the VCO's gain
  double KD_percent = 0;  // the detector's gain
};

// The figures whose spread is reported, in this order.
enum class SpreadFigure {
  F3,
  DF,
  FN,
  FX,
  PhaseMargin,
  GainMarginLO,
  GainMarginHI,
  FL,
  FP,
  FT,
  RefSuppression
};
inline constexpr int kSpreadFigures = 11;

// The catalogue's id of a figure (design/figures.h), its record field, and
// whether it is a detector figure (FL, FP and FT: computed for detector
// types 1 to 6 only).
FigureId SpreadFigureId(SpreadFigure figure);
float DesignRecord::*SpreadField(SpreadFigure figure);
bool IsDetectorFigure(SpreadFigure figure);

// One figure over the designs that passed: the nominal value and the
// minimum, 1st percentile, median, 99th percentile and maximum. Percentiles
// interpolate linearly between the sorted values (at rank p*(n-1)),
// computed in double and stored to 32 bits. Empty where the figure was not
// computed: no design passed, or (nominal) the nominal design failed the
// pull-in test, or a detector figure of a detector type outside 1 to 6.
struct FigureSpread {
  std::optional<float> nominal, min, p1, median, p99, max;
};

// The spread of one figure over `values` (none a NaN), without the nominal.
FigureSpread SpreadOfValues(std::span<const float> values);

// The noise sources and the band whose jitter a spread adds to its figures.
struct SpreadNoise {
  NoiseSources sources;
  double from_hz = 0;
  double to_hz = 0;
};

struct ToleranceSpread {
  DesignRecord nominal;  // the nominal design as the old design road left it
  DesignRun nominal_run;
  long long samples = 0;
  long long analysed = 0;                    // designs whose figures were all computed
  long long pull_in_failures = 0;            // designs that failed the pull-in test
  std::map<int, long long> run_time_errors;  // designs that raised error N
  std::array<FigureSpread, kSpreadFigures> figures;
  // With noise sources: the RMS jitter of the designs that passed, the
  // nominal one the adaptive integration's, and the nominal output noise.
  std::optional<FigureSpread> jitter;
  std::optional<LoopNoise> nominal_noise;
};

// Memory that a caller may keep for many spreads: a spread of no more
// designs than before reuses the pages of the one before instead of faulting
// in new ones. One spread at a time may use it.
class SpreadWorkspace {
 public:
  SpreadWorkspace();
  ~SpreadWorkspace();
  SpreadWorkspace(const SpreadWorkspace&) = delete;
  SpreadWorkspace& operator=(const SpreadWorkspace&) = delete;

  // At least `count` floats, those of the last call where it had as many.
  float* Values(std::size_t count);

 private:
  float* values_ = nullptr;
  std::size_t capacity_ = 0;
};

struct SpreadSettings {
  int threads = 1;  // how many threads share the work (1: the calling thread alone)
  // Called on the calling thread now and then, about every block of
  // designs it analyses, with how many designs are analysed so far.
  std::function<void(long long designs_done)> progress;
  SpreadWorkspace* workspace = nullptr;  // none: memory of the spread's own
  // With noise sources, each design that passed also has its RMS jitter
  // over the band (plots/spread_jitter.h).
  const SpreadNoise* noise = nullptr;
};

// The nominal design comes from `inputs` (loop and detector types, R1, C1,
// R2, KV in rad/s/V, KD, KA, KO, N, FR) by the old design road, whose
// run-time failure is raised as RunError. Then `samples` designs: R1, C1,
// R2, KV and KD drawn in that order from a 64-bit Mersenne Twister seeded
// with `seed` (each draw (x >> 11) * 2^-53, so the stream is the same on
// every machine), each stored to 32 bits, and analysed as the Bode plot
// analyses a design (the components, the VCO noise, the figures and their
// pull-in test; the sweep, which computes no figure, is left out). A design
// that fails the pull-in test or raises a run-time error is counted, not
// hidden.
//
// The calling thread runs through the stream of draws in order, and each
// block of designs is drawn from its own place in it; the analyses and the
// order statistics are shared out over `threads` threads (1: all on the
// calling thread). The result is the same for every number of threads, and
// whether or not the processor's vectors are used (design/lane_math.h).
// Besides the stored figures, a spread keeps less than a byte a design.
ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed,
                                   const SpreadSettings& settings);
ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed, int threads = 1);

// How one design came out of its analysis: analysed (every figure
// computed), failed the pull-in test, or raised run-time error N (N > 0).
inline constexpr int kDesignAnalysed = 0;
inline constexpr int kDesignFailedPullIn = -1;

// The designs of the spread of `seed` one by one, drawn and analysed as
// RunToleranceSpread draws and analyses them: for design i its parts as
// drawn (R1, C1, R2, KV, KD), its outcome and each figure's value (NaN
// where it was not analysed, and for detector figures without a detector).
struct SpreadDesigns {
  std::array<std::vector<float>, 5> parts;
  std::vector<int> outcomes;
  std::array<std::vector<float>, kSpreadFigures> figures;
};
SpreadDesigns DrawSpreadDesigns(const DesignRecord& inputs, const Tolerances& tolerances,
                                long long samples, std::uint64_t seed);

}  // namespace morva
