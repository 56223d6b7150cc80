#include "plots/tolerance_spread.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "platform/run_error.h"

namespace morva {

namespace {

struct FigureInfo {
  float DesignRecord::*field;
  bool detector;
};

constexpr std::array<FigureInfo, kSpreadFigures> kFigures = {{
    {&DesignRecord::F3, false},
    {&DesignRecord::DF, false},
    {&DesignRecord::FN, false},
    {&DesignRecord::FX, false},
    {&DesignRecord::phase_margin, false},
    {&DesignRecord::gain_margin_lo, false},
    {&DesignRecord::gain_margin_hi, false},
    {&DesignRecord::FL, true},
    {&DesignRecord::FP, true},
    {&DesignRecord::FT, true},
    {&DesignRecord::ref_suppression, false},
}};

// A draw in [0, 1) from the top 53 bits of the source.
double Uniform(std::mt19937_64& source) {
  return static_cast<double>(source() >> 11) * 0x1.0p-53;
}

// A part drawn uniformly within its band from the draw `u`.
float Drawn(float nominal, double percent, double u) {
  return checked::Store(nominal * (1.0 + percent / 100.0 * (2.0 * u - 1.0)));
}

// The value at rank p*(n-1) of sorted values, between its two neighbours.
float Percentile(const std::vector<float>& sorted, double p) {
  const double rank = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(rank));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double low = sorted[below];
  return static_cast<float>(low + (rank - static_cast<double>(below)) * (sorted[above] - low));
}

}  // namespace

float DesignRecord::*SpreadField(SpreadFigure figure) {
  return kFigures[static_cast<std::size_t>(figure)].field;
}

bool IsDetectorFigure(SpreadFigure figure) {
  return kFigures[static_cast<std::size_t>(figure)].detector;
}

ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed) {
  ToleranceSpread spread;
  spread.samples = samples;
  spread.nominal = inputs;
  DesignFlags nominal_flags;
  spread.nominal_run = RunOldDesign(spread.nominal, nominal_flags);
  const bool detector = DetectorGain(inputs.detector_type) != 0.0f;

  std::array<std::vector<float>, kSpreadFigures> values;
  for (auto& v : values) v.reserve(static_cast<std::size_t>(samples));
  std::mt19937_64 source(seed);
  const DesignFlags flags;  // entered by hand: the pull-in test is made
  for (long long i = 0; i < samples; ++i) {
    // All five draws are made for every design, so that one seed gives one
    // set of designs whatever the tolerances and whatever fails.
    std::array<double, 5> u{};
    for (double& draw : u) draw = Uniform(source);
    DesignRecord r = inputs;
    try {
      r.R1 = Drawn(inputs.R1, tolerances.R_percent, u[0]);
      r.C1 = Drawn(inputs.C1, tolerances.C_percent, u[1]);
      r.R2 = Drawn(inputs.R2, tolerances.R_percent, u[2]);
      r.KV = Drawn(inputs.KV, tolerances.KV_percent, u[3]);
      r.KD = Drawn(inputs.KD, tolerances.KD_percent, u[4]);
      AnalyzeComponents(r);
      VcoNoise(r);
      if (ComputeFigures(r, flags).pull_in_warning) {
        ++spread.pull_in_failures;
        continue;
      }
    } catch (const RunError& failure) {
      ++spread.run_time_errors[failure.code];
      continue;
    }
    ++spread.analysed;
    for (std::size_t f = 0; f < kSpreadFigures; ++f) values[f].push_back(r.*kFigures[f].field);
  }

  for (std::size_t f = 0; f < kSpreadFigures; ++f) {
    FigureSpread& out = spread.figures[f];
    if (kFigures[f].detector && !detector) continue;
    if (spread.nominal_run.figures_computed) out.nominal = spread.nominal.*kFigures[f].field;
    std::vector<float>& v = values[f];
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    out.min = v.front();
    out.p1 = Percentile(v, 0.01);
    out.median = Percentile(v, 0.5);
    out.p99 = Percentile(v, 0.99);
    out.max = v.back();
  }
  return spread;
}

}  // namespace morva
