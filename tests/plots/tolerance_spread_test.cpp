#include "plots/tolerance_spread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/lane_math.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::ErrorCode;
using testing::StandardTestComponents;

constexpr SpreadFigure kAll[] = {
    SpreadFigure::F3,
    SpreadFigure::DF,
    SpreadFigure::FN,
    SpreadFigure::FX,
    SpreadFigure::PhaseMargin,
    SpreadFigure::GainMarginLO,
    SpreadFigure::GainMarginHI,
    SpreadFigure::FL,
    SpreadFigure::FP,
    SpreadFigure::FT,
    SpreadFigure::RefSuppression,
};

const FigureSpread& Of(const ToleranceSpread& s, SpreadFigure f) {
  return s.figures[static_cast<std::size_t>(f)];
}

// Each figure's order statistics in `s` are those of `values` (the figure's
// values of the designs that passed), but for the detector figures of a
// detector that has none.
void ExpectSpreadsOf(const std::array<std::vector<float>, kSpreadFigures>& values,
                     float detector_type, const ToleranceSpread& s) {
  for (std::size_t f = 0; f < kSpreadFigures; ++f) {
    if (IsDetectorFigure(kAll[f]) && !KnownDetector(detector_type)) continue;
    const FigureSpread expected = SpreadOfValues(values[f]);
    const FigureSpread& got = s.figures[f];
    EXPECT_TRUE(got.min == expected.min && got.p1 == expected.p1 && got.median == expected.median &&
                got.p99 == expected.p99 && got.max == expected.max)
        << f;
  }
}

TEST(ToleranceSpread, ZeroTolerancesGiveTheNominalFiguresEverywhere) {
  for (float loop : {kActiveLoop, kPassiveLoop}) {
    for (float detector : {1.0f, 6.0f}) {
      SCOPED_TRACE(::testing::Message() << "loop " << loop << " detector " << detector);
      const DesignRecord inputs = StandardTestComponents(loop, detector);
      const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{}, 200, 7);
      EXPECT_EQ(s.analysed, 200);
      EXPECT_EQ(s.pull_in_failures, 0);
      EXPECT_TRUE(s.run_time_errors.empty());
      for (SpreadFigure f : kAll) {
        const FigureSpread& v = Of(s, f);
        ASSERT_TRUE(v.nominal && v.min && v.p1 && v.median && v.p99 && v.max);
        const float nominal = s.nominal.*SpreadField(f);
        EXPECT_EQ(*v.nominal, nominal);
        for (float x : {*v.min, *v.p1, *v.median, *v.p99, *v.max}) EXPECT_EQ(x, nominal);
      }
    }
  }
}

// The nominal design is the analyze road's: every figure as RunOldDesign
// leaves it.
TEST(ToleranceSpread, NominalIsTheOldDesignRoad) {
  const DesignRecord inputs = StandardTestComponents(kActiveLoop, 1);
  DesignRecord road = inputs;
  DesignFlags flags;
  RunOldDesign(road, flags);
  const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{5, 5, 5, 5}, 10, 1);
  EXPECT_EQ(std::memcmp(&s.nominal, &road, sizeof road), 0);
  EXPECT_EQ(*Of(s, SpreadFigure::FL).nominal, road.FL);
  EXPECT_NEAR(*Of(s, SpreadFigure::F3).nominal, 9709.66, 0.005);
}

TEST(ToleranceSpread, FiguresSpreadInOrderAroundTheNominal) {
  const DesignRecord inputs = StandardTestComponents(kActiveLoop, 1);
  const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{1, 5, 0, 0}, 10000, 1);
  EXPECT_EQ(s.analysed, 10000);
  for (SpreadFigure f : kAll) {
    const FigureSpread& v = Of(s, f);
    EXPECT_LE(*v.min, *v.p1);
    EXPECT_LE(*v.p1, *v.median);
    EXPECT_LE(*v.median, *v.p99);
    EXPECT_LE(*v.p99, *v.max);
    EXPECT_LT(*v.min, *v.max) << static_cast<int>(f);
    EXPECT_LE(*v.min, *v.nominal);
    EXPECT_GE(*v.max, *v.nominal);
  }
  // F3 goes as 1/sqrt(C1) near the nominal: +-5 % of C1 is about +-2.5 %.
  const FigureSpread& f3 = Of(s, SpreadFigure::F3);
  EXPECT_GT(*f3.min, 9709.66 * 0.96);
  EXPECT_LT(*f3.max, 9709.66 * 1.04);
  EXPECT_NEAR(*f3.median, 9709.66, 9709.66 * 0.005);
}

TEST(ToleranceSpread, TheSameSeedGivesTheSameSpreadAndAnotherSeedAnother) {
  const DesignRecord inputs = StandardTestComponents(kPassiveLoop, 5);
  const Tolerances t{2, 10, 1, 1};
  const ToleranceSpread a = RunToleranceSpread(inputs, t, 1000, 42);
  const ToleranceSpread b = RunToleranceSpread(inputs, t, 1000, 42);
  const ToleranceSpread c = RunToleranceSpread(inputs, t, 1000, 43);
  for (SpreadFigure f : kAll) {
    EXPECT_EQ(*Of(a, f).median, *Of(b, f).median);
    EXPECT_EQ(*Of(a, f).p99, *Of(b, f).p99);
  }
  EXPECT_NE(*Of(a, SpreadFigure::F3).median, *Of(c, SpreadFigure::F3).median);
}

// Designs near the pull-in limit: some drawn designs fail the test and are
// counted, the figures are those of the others.
TEST(ToleranceSpread, PullInFailuresAreCounted) {
  DesignRecord inputs = StandardTestComponents(kActiveLoop, 1);
  // For the active loop 4*DF*WN*K >= 2*WN^2 is K*T2 >= 1, that is KA >=
  // 0.3403 with the other test values: at KA = 0.36 the nominal loop passes
  // and a KV 20 % low fails.
  inputs.KA = 0.36f;
  const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{0, 0, 20, 0}, 2000, 3);
  EXPECT_TRUE(s.nominal_run.figures_computed);
  EXPECT_GT(s.pull_in_failures, 0);
  EXPECT_GT(s.analysed, 0);
  EXPECT_EQ(s.analysed + s.pull_in_failures, 2000);
  EXPECT_TRUE(Of(s, SpreadFigure::FP).median.has_value());
}

TEST(ToleranceSpread, RunTimeErrorsAreCountedByCode) {
  // A reference frequency of 0 divides by zero in the figures of every
  // design; the nominal one fails there too, which the caller reports.
  DesignRecord inputs = StandardTestComponents(kActiveLoop, 1);
  inputs.FR = 0;
  EXPECT_EQ(ErrorCode([&] {
              RunToleranceSpread(inputs, Tolerances{1, 1, 0, 0}, 10, 1);
            }),
            err::kDivisionByZero);

  // A tolerance that draws KD across zero: the designs with KD <= 0 fail
  // the square root of the natural frequency (5) or divide by zero (11).
  inputs = StandardTestComponents(kActiveLoop, 1);
  const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{0, 0, 0, 150}, 1000, 5);
  long long errors = 0;
  for (const auto& [code, count] : s.run_time_errors) {
    EXPECT_TRUE(code == err::kIllegalFunctionCall || code == err::kDivisionByZero) << code;
    errors += count;
  }
  EXPECT_GT(errors, 0);
  EXPECT_EQ(s.analysed + s.pull_in_failures + errors, 1000);
}

// The order statistics are those of the sorted values, whatever their
// spread: ties, one value far from the others, both signs, and counts on
// either side of the few that are simply sorted.
TEST(ToleranceSpread, OrderStatisticsAreThoseOfTheSortedValues) {
  std::mt19937 source(3);
  const auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(source);
  };
  const struct {
    const char* name;
    std::function<float(std::size_t)> value;
  } spreads[] = {
      {"uniform", [&](std::size_t) { return uniform(9000, 10000); }},
      {"all equal", [](std::size_t) { return 6633.333f; }},
      {"two values", [](std::size_t i) { return i % 3 == 0 ? -37.5f : 29.25f; }},
      {"far ends",
       [&](std::size_t i) { return i == 7    ? -3e38f
                                   : i == 11 ? 3e38f
                                             : uniform(0.69f, 0.71f); }},
      {"both signs and zero", [&](std::size_t i) { return i % 5 == 0 ? 0.0f : uniform(-2, 2); }},
      {"few distinct", [](std::size_t i) { return static_cast<float>(i * 7919 % 13) * 0.5f; }},
  };
  for (const auto& spread : spreads) {
    for (std::size_t n : {1, 2, 3, 100, 2048, 2049, 5000, 250000}) {
      SCOPED_TRACE(::testing::Message() << spread.name << ", " << n << " values");
      std::vector<float> values(n);
      for (std::size_t i = 0; i < n; ++i) values[i] = spread.value(i);
      const FigureSpread s = SpreadOfValues(values);
      std::sort(values.begin(), values.end());
      const auto percentile = [&](double p) {
        const double rank = p * static_cast<double>(n - 1);
        const auto below = static_cast<std::size_t>(rank);
        const double low = values[below];
        return static_cast<float>(low + (rank - static_cast<double>(below)) *
                                            (values[std::min(below + 1, n - 1)] - low));
      };
      EXPECT_FALSE(s.nominal.has_value());
      EXPECT_EQ(*s.min, values.front());
      EXPECT_EQ(*s.p1, percentile(0.01));
      EXPECT_EQ(*s.median, percentile(0.5));
      EXPECT_EQ(*s.p99, percentile(0.99));
      EXPECT_EQ(*s.max, values.back());
    }
  }
  EXPECT_FALSE(SpreadOfValues({}).median.has_value());
}

// The designs as the Bode plot analyses them one by one, drawn from the
// documented stream: the spread's counts and order statistics are theirs,
// for designs that pass, fail the pull-in test and raise every kind of
// error, on both loops and every kind of detector.
TEST(ToleranceSpread, DesignsAreAnalysedAsTheBodePlotAnalysesThem) {
  DesignRecord near_pull_in = StandardTestComponents(kActiveLoop, 6);
  near_pull_in.KA = 0.36f;
  DesignRecord huge = StandardTestComponents(kPassiveLoop, 5);
  huge.C1 = 1e30f;
  const struct {
    DesignRecord inputs;
    Tolerances tolerances;
  } cases[] = {
      {StandardTestComponents(kActiveLoop, 1), {0, 0, 0, 150}},
      {StandardTestComponents(kPassiveLoop, 2), {150, 150, 150, 150}},
      {StandardTestComponents(kActiveLoop, 3), {99, 99, 99, 99}},
      {StandardTestComponents(kPassiveLoop, 4), {1, 5, 2, 2}},
      {StandardTestComponents(kPassiveLoop, 6), {50, 0, 0, 0}},
      {StandardTestComponents(kActiveLoop, 7), {150, 5, 0, 0}},
      {near_pull_in, {0, 0, 20, 0}},
      {huge, {150, 99, 0, 0}},
  };
  constexpr long long kDesigns = 3000;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "loop " << c.inputs.loop_type << " detector " << c.inputs.detector_type << " R "
                 << c.tolerances.R_percent << " % C " << c.tolerances.C_percent << " %");
    long long analysed = 0, pull_in = 0;
    std::map<int, long long> errors;
    std::array<std::vector<float>, kSpreadFigures> values;
    std::mt19937_64 source(5);
    for (long long i = 0; i < kDesigns; ++i) {
      std::array<double, 5> u{};
      for (double& draw : u) draw = static_cast<double>(source() >> 11) * 0x1.0p-53;
      const auto drawn = [](float nominal, double percent, double draw) {
        return checked::Store(nominal * (1.0 + percent / 100.0 * (2.0 * draw - 1.0)));
      };
      DesignRecord r = c.inputs;
      const Tolerances& t = c.tolerances;
      try {
        r.R1 = drawn(r.R1, t.R_percent, u[0]);
        r.C1 = drawn(r.C1, t.C_percent, u[1]);
        r.R2 = drawn(r.R2, t.R_percent, u[2]);
        r.KV = drawn(r.KV, t.KV_percent, u[3]);
        r.KD = drawn(r.KD, t.KD_percent, u[4]);
        AnalyzeComponents(r);
        VcoNoise(r);
        if (ComputeFigures(r, DesignFlags{}).pull_in_warning) {
          ++pull_in;
          continue;
        }
      } catch (const RunError& failure) {
        ++errors[failure.code];
        continue;
      }
      ++analysed;
      for (std::size_t f = 0; f < kSpreadFigures; ++f) {
        values[f].push_back(r.*SpreadField(kAll[f]));
      }
    }
    const ToleranceSpread s = RunToleranceSpread(c.inputs, c.tolerances, kDesigns, 5, 3);
    EXPECT_EQ(s.analysed, analysed);
    EXPECT_EQ(s.pull_in_failures, pull_in);
    EXPECT_EQ(s.run_time_errors, errors);
    ExpectSpreadsOf(values, c.inputs.detector_type, s);
  }
}

// The work shared out over threads gives the spread of one thread, the
// counts of failures and errors included, also with blocks of designs that
// all fail and more threads than blocks.
TEST(ToleranceSpread, AnyNumberOfThreadsGivesTheSameSpread) {
  const DesignRecord active = StandardTestComponents(kActiveLoop, 1);
  const DesignRecord passive = StandardTestComponents(kPassiveLoop, 6);
  DesignRecord near_pull_in = active;
  near_pull_in.KA = 0.36f;
  const struct {
    const DesignRecord& inputs;
    Tolerances tolerances;
    long long samples;
  } cases[] = {
      {active, {0, 0, 0, 150}, 30000},
      {near_pull_in, {0, 0, 20, 0}, 20000},
      {passive, {1, 5, 2, 2}, 9000},
      {passive, {1, 5, 2, 2}, 2},
  };
  for (const auto& c : cases) {
    const ToleranceSpread one = RunToleranceSpread(c.inputs, c.tolerances, c.samples, 17, 1);
    for (int threads : {2, 3, 16}) {
      SCOPED_TRACE(::testing::Message() << c.samples << " designs on " << threads << " threads");
      const ToleranceSpread many =
          RunToleranceSpread(c.inputs, c.tolerances, c.samples, 17, threads);
      EXPECT_EQ(many.analysed, one.analysed);
      EXPECT_EQ(many.pull_in_failures, one.pull_in_failures);
      EXPECT_EQ(many.run_time_errors, one.run_time_errors);
      for (SpreadFigure f : kAll) {
        const FigureSpread& a = Of(one, f);
        const FigureSpread& b = Of(many, f);
        EXPECT_TRUE(a.nominal == b.nominal && a.min == b.min && a.p1 == b.p1 &&
                    a.median == b.median && a.p99 == b.p99 && a.max == b.max)
            << static_cast<int>(f);
      }
    }
  }
}

// A loop like `inputs` whose analysed damping factor is as near `target`
// as a float R2 makes it: R2 found by halving, the damping rising with R2.
DesignRecord WithDamping(DesignRecord inputs, double target) {
  const auto damping = [&](double r2) {
    DesignRecord r = inputs;
    r.R2 = static_cast<float>(r2);
    AnalyzeComponents(r);
    return static_cast<double>(r.DF);
  };
  double low = 1;
  double high = 1e6;
  for (int i = 0; i < 200; ++i) {
    const double middle = std::sqrt(low * high);
    (damping(middle) < target ? low : high) = middle;
  }
  inputs.R2 = static_cast<float>(high);
  return inputs;
}

// The designs of a spread drawn from the documented stream and analysed
// one by one, as the Bode plot analyses them, away from the spread's code.
struct AloneDesign {
  int outcome = kDesignAnalysed;
  DesignRecord r;
};

std::vector<AloneDesign> AnalysedAlone(const DesignRecord& inputs, const Tolerances& t,
                                       long long designs, std::uint64_t seed) {
  std::vector<AloneDesign> out(static_cast<std::size_t>(designs));
  std::mt19937_64 source(seed);
  for (AloneDesign& d : out) {
    std::array<double, 5> u{};
    for (double& draw : u) draw = static_cast<double>(source() >> 11) * 0x1.0p-53;
    const auto drawn = [](float nominal, double percent, double draw) {
      return checked::Store(nominal * (1.0 + percent / 100.0 * (2.0 * draw - 1.0)));
    };
    DesignRecord& r = d.r;
    r = inputs;
    try {
      r.R1 = drawn(r.R1, t.R_percent, u[0]);
      r.C1 = drawn(r.C1, t.C_percent, u[1]);
      r.R2 = drawn(r.R2, t.R_percent, u[2]);
      r.KV = drawn(r.KV, t.KV_percent, u[3]);
      r.KD = drawn(r.KD, t.KD_percent, u[4]);
      AnalyzeComponents(r);
      VcoNoise(r);
      if (ComputeFigures(r, DesignFlags{}).pull_in_warning) d.outcome = kDesignFailedPullIn;
    } catch (const RunError& failure) {
      d.outcome = failure.code;
    }
  }
  return out;
}

// Takes the plain rows for as long as it lives, when asked to.
class PlainLanes {
 public:
  explicit PlainLanes(bool plain) { lanes::ForcePlainLanes(plain); }
  ~PlainLanes() { lanes::ForcePlainLanes(false); }
  PlainLanes(const PlainLanes&) = delete;
  PlainLanes& operator=(const PlainLanes&) = delete;
};

// Every design of a spread, its outcome and each of its figures to the
// bit, is that design analysed alone, on the processor's vectors and on the
// plain rows alike: designs whose damping lies within 1e-5 of either edge
// of the band where the tracking exponent is 0 (both loops, both digital
// detectors and an analog one), designs that fail the pull-in test, that
// overflow a store (a drawn part, the figures of a huge capacitor), that raise 5 and 11, and a
// detector without detector figures. The spread's order statistics are those of these figures.
TEST(ToleranceSpread, EveryDesignsFiguresAreThoseOfTheDesignAnalysedAlone) {
  constexpr double kLow = 0.9999;
  constexpr double kHigh = 1.00001;
  const Tolerances edge{0.001, 0, 0, 0};  // about +-1.5e-5 of the damping
  DesignRecord near_pull_in = StandardTestComponents(kActiveLoop, 6);
  near_pull_in.KA = 0.36f;
  DesignRecord huge_c = StandardTestComponents(kPassiveLoop, 5);
  huge_c.C1 = 1e30f;
  DesignRecord huge_r = StandardTestComponents(kActiveLoop, 5);
  huge_r.R1 = 3e38f;
  huge_r.R2 = 2e38f;
  const struct {
    const char* name;
    DesignRecord inputs;
    Tolerances tolerances;
    double edge;  // a band edge the damping straddles, 0 for none
  } cases[] = {
      {"active 5 low edge", WithDamping(StandardTestComponents(kActiveLoop, 5), kLow), edge, kLow},
      {"active 6 high edge", WithDamping(StandardTestComponents(kActiveLoop, 6), kHigh), edge,
       kHigh},
      {"passive 5 high edge", WithDamping(StandardTestComponents(kPassiveLoop, 5), kHigh), edge,
       kHigh},
      {"passive 6 low edge", WithDamping(StandardTestComponents(kPassiveLoop, 6), kLow), edge,
       kLow},
      {"active 1 high edge", WithDamping(StandardTestComponents(kActiveLoop, 1), kHigh), edge,
       kHigh},
      {"pull-in", near_pull_in, {0, 0, 20, 0}, 0},
      {"huge capacitor", huge_c, {150, 99, 0, 0}, 0},
      {"part beyond a float", huge_r, {50, 5, 0, 0}, 0},
      {"KD across zero", StandardTestComponents(kPassiveLoop, 2), {0, 0, 0, 150}, 0},
      {"wide", StandardTestComponents(kActiveLoop, 3), {99, 99, 99, 99}, 0},
      {"detector 7", StandardTestComponents(kActiveLoop, 7), {150, 5, 0, 0}, 0},
  };
  constexpr long long kDesigns = 6000;
  constexpr std::uint64_t kSeed = 11;
  for (const auto& c : cases) {
    const std::vector<AloneDesign> alone = AnalysedAlone(c.inputs, c.tolerances, kDesigns, kSeed);
    std::map<int, long long> outcomes;
    for (const AloneDesign& d : alone) ++outcomes[d.outcome];
    std::array<std::vector<float>, kSpreadFigures> values;
    for (const AloneDesign& d : alone) {
      if (d.outcome != kDesignAnalysed) continue;
      for (std::size_t f = 0; f < kSpreadFigures; ++f)
        values[f].push_back(d.r.*SpreadField(kAll[f]));
    }
    if (c.edge != 0) {
      // The case holds designs on both sides of the edge, within 1e-5.
      int below = 0, above = 0;
      for (const AloneDesign& d : alone) {
        const double df = d.r.DF;
        if (std::fabs(df - c.edge) > 1e-5) continue;
        (df > static_cast<float>(c.edge) ? above : below) += 1;
      }
      EXPECT_GT(below, 100) << c.name;
      EXPECT_GT(above, 100) << c.name;
    } else {
      EXPECT_GT(outcomes.size(), 1u) << c.name << ": a case of failures where none fails";
    }
    for (bool plain : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (plain ? ", plain rows" : ", wide rows"));
      const PlainLanes lanes(plain);
      const SpreadDesigns designs = DrawSpreadDesigns(c.inputs, c.tolerances, kDesigns, kSeed);
      int wrong = 0;
      for (std::size_t i = 0; i < alone.size() && wrong < 5; ++i) {
        const AloneDesign& d = alone[i];
        const int outcome = designs.outcomes[i];
        bool same = outcome == d.outcome;
        for (std::size_t f = 0; f < kSpreadFigures && same; ++f) {
          const float got = designs.figures[f][i];
          const bool computed =
              d.outcome == kDesignAnalysed &&
              (!IsDetectorFigure(kAll[f]) || KnownDetector(c.inputs.detector_type));
          same = computed ? std::bit_cast<std::uint32_t>(got) ==
                                std::bit_cast<std::uint32_t>(d.r.*SpreadField(kAll[f]))
                          : std::isnan(got);
        }
        if (!same) {
          ++wrong;
          ADD_FAILURE() << "design " << i << ": outcome " << outcome << ", alone " << d.outcome
                        << ", DF " << d.r.DF << ", R1 " << d.r.R1 << ", R2 " << d.r.R2;
        }
      }
      ToleranceSpread s;
      ASSERT_EQ(
          ErrorCode([&] { s = RunToleranceSpread(c.inputs, c.tolerances, kDesigns, kSeed, 3); }), 0)
          << "the nominal design fails";
      EXPECT_EQ(s.analysed, outcomes[kDesignAnalysed]);
      EXPECT_EQ(s.pull_in_failures, outcomes[kDesignFailedPullIn]);
      long long errors = 0;
      for (const auto& [code, count] : s.run_time_errors) {
        EXPECT_EQ(count, outcomes[code]) << "error " << code;
        errors += count;
      }
      EXPECT_EQ(s.analysed + s.pull_in_failures + errors, kDesigns);
      ExpectSpreadsOf(values, c.inputs.detector_type, s);
    }
  }
}

// The tracking range of the digital detectors, KL*WN*exp(K(DF))/(2*PI),
// with K(DF) = X*atan(1/X), X = DF/sqrt(|DF^2 - 1|), and K(DF) = 0 from
// 0.9999 to 1.00001: it jumps by about e at both edges of that band. A
// spread of the loop finds it on either side of each edge.
TEST(ToleranceSpread, DigitalTrackingRangeJumpsAtBothEdgesOfTheDampingBand) {
  for (float loop : {kActiveLoop, kPassiveLoop}) {
    for (float detector : {5.0f, 6.0f}) {
      for (double target : {0.9998, 0.99995, 1.000005, 1.00005}) {
        SCOPED_TRACE(::testing::Message()
                     << "loop " << loop << " detector " << detector << " DF " << target);
        const DesignRecord inputs = WithDamping(StandardTestComponents(loop, detector), target);
        const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{}, 64, 1);
        const double df = s.nominal.DF;
        ASSERT_NEAR(df, target, 1e-6);
        const double x = df / std::sqrt(std::fabs(df * df - 1.0));
        const double exponent = df >= 0.9999 && df <= 1.00001 ? 0.0 : x * std::atan(1.0 / x);
        const double kl = detector == 5 ? PI : 2 * PI;
        const double expected = kl * s.nominal.WN * std::exp(exponent) / (2 * PI);
        EXPECT_NEAR(*Of(s, SpreadFigure::FT).median, expected, expected * 1e-5);
        EXPECT_NEAR(*Of(s, SpreadFigure::FT).nominal, expected, expected * 1e-5);
      }
    }
  }
}

TEST(ToleranceSpread, DetectorOutsideTheSixHasNoDetectorFigures) {
  const DesignRecord inputs = StandardTestComponents(kActiveLoop, 7);
  const ToleranceSpread s = RunToleranceSpread(inputs, Tolerances{1, 1, 0, 0}, 50, 1);
  for (SpreadFigure f : kAll) {
    EXPECT_EQ(Of(s, f).median.has_value(), !IsDetectorFigure(f)) << static_cast<int>(f);
    EXPECT_EQ(Of(s, f).nominal.has_value(), !IsDetectorFigure(f)) << static_cast<int>(f);
  }
}

}  // namespace
}  // namespace morva
