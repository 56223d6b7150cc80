#include "plots/response_model.h"

#include <gtest/gtest.h>

#include "support/design_fixture.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "design/analysis.h"
#include "design/constants.h"
#include "design/lane_math.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"

namespace morva {
namespace {

using testing::ErrorCode;

// The standard test components, analysed.
DesignRecord TestLoop(float loop_type) {
  DesignRecord r = testing::StandardTestComponents(loop_type, 1);
  AnalyzeComponents(r);
  return r;
}

FrequencyResponse At(const DesignRecord& r, double hz, float scaling = 0) {
  return ResponseAt(r, AngularFrequency(static_cast<float>(hz)), scaling);
}

// The frequency is 10^(D - 3 + (sample - 1) / 120), with samples counted from 1. For D = 4, sample
// 121 gives 10^(1 + 1) = 100 Hz, and sample 481 closes the fourth decade at 100 kHz.
TEST(SampleFrequency, FourDecadesOf120Samples) {
  struct Case {
    int D, sample;
    double hz;
  };
  const Case cases[] = {
      {4, 1, 10},
      {4, 121, 100},
      {4, 241, 1000},
      {4, 481, 100000},
      {-1, 1, 1e-4},
      {9, 481, 1e10},
      {1, 61, std::sqrt(10.0) * 0.01},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SampleFrequency(c.D, c.sample), c.hz, c.hz * 1e-6)
        << "D " << c.D << " sample " << c.sample;
  }
}

TEST(Response, FilterAndPhaseTendToTheirAsymptotes) {
  const DesignRecord active = TestLoop(kActiveLoop);
  const DesignRecord passive = TestLoop(kPassiveLoop);
  struct Case {
    const char* name;
    const DesignRecord* loop;
    double hz;
    double filter;  // linear
    double PHI;
    double tolerance;  // relative for |F|, degrees for PHI
  };
  const double t2_over_t1_active = active.T2 / active.T1;
  const double t2_over_t1_passive = passive.T2 / passive.T1;
  // Far below F1 the active filter levels off at a gain of 100000 while its phase stays at -90
  // degrees; the passive one passes the signal unchanged. Far above F2 both settle at T2 / T1 with
  // no phase shift.
  const Case cases[] = {
      {"active far below F1", &active, 1e-5, 100000, -90, 1e-2},
      {"active far above F2", &active, 1e8, t2_over_t1_active, 0, 1e-2},
      {"passive far below F1", &passive, 1e-2, 1, 0, 1e-3},
      {"passive far above F2", &passive, 1e8, t2_over_t1_passive, 0, 1e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrequencyResponse f = At(*c.loop, c.hz);
    EXPECT_NEAR(f.filter, c.filter, c.filter * c.tolerance);
    EXPECT_NEAR(f.PHI, c.PHI, 0.5);
    EXPECT_GE(f.PHI, -90.0f);
    EXPECT_LE(f.PHI, 0.0f);
    EXPECT_FLOAT_EQ(f.filter_db, static_cast<float>(20 * std::log10(f.filter)));
  }
}

TEST(Response, ClosedLoopAndErrorMagnitudes) {
  DesignRecord r = TestLoop(kActiveLoop);
  // 20 * log10(100) is 40 dB, the amount that a scaling of exactly 1 adds to the closed loop.
  r.N = 100;
  EXPECT_NEAR(At(r, 1, 0).closed_loop_db, 0, 0.01);
  EXPECT_NEAR(At(r, 1, 1).closed_loop_db, 40, 0.01);
  EXPECT_NEAR(At(r, 1, 2).closed_loop_db, 0, 0.01) << "only 1 scales";
  // The error response rises 40 dB a decade well below WN and is 0 dB far above.
  EXPECT_NEAR(At(r, 10).error_db - At(r, 1).error_db, 40, 0.01);
  EXPECT_NEAR(At(r, 1e8).error_db, 0, 0.01);
  // At FX the open loop crosses 0 dB (to the high-gain form's accuracy).
  EXPECT_NEAR(At(r, r.FX).open_loop_db, 0, 0.1);
}

TEST(Response, DegenerateLoopsRaiseTheirErrors) {
  DesignRecord r = TestLoop(kActiveLoop);
  // Zeroed after the analysis, so the error comes from evaluating the response.
  r.T1 = 0;
  EXPECT_EQ(ErrorCode([&] { At(r, 1000); }), err::kDivisionByZero);
  // A fresh loop restores T1; otherwise the division by zero would hide the error under test.
  r = TestLoop(kActiveLoop);
  r.K = 0;  // a zero open-loop magnitude has no decibel value
  EXPECT_EQ(ErrorCode([&] { At(r, 1000); }), err::kIllegalFunctionCall);
}

TEST(Markers, EachMarkerHasItsInclusiveOnePercentWindow) {
  DesignRecord r = TestLoop(kActiveLoop);
  // WN is in radians per second and is compared with w, the other four with the frequency in Hz.
  // Its window is 1980 to 2020, so 1980 is marked and 2020.5 is not. The two arguments are set
  // independently here to test each window alone.
  r.WN = 2000;
  r.F1 = 100;
  r.F2 = 300;
  r.FX = 700;
  r.FR = 5000;
  struct Case {
    double hz;
    double w;
    Markers expected;
  };
  const Case cases[] = {
      {99, 1, {false, true, false, false, false}},
      {101, 1, {false, true, false, false, false}},
      {98.9, 1, {}},
      {101.1, 1, {}},
      {300, 1980, {true, false, true, false, false}},
      {700, 2020.5, {false, false, false, true, false}},
      {5050, 0, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    const Markers m = MarkersAt(r, static_cast<float>(c.hz), static_cast<float>(c.w));
    EXPECT_EQ(m.fn, c.expected.fn) << c.hz << " Hz";
    EXPECT_EQ(m.f1, c.expected.f1) << c.hz << " Hz";
    EXPECT_EQ(m.f2, c.expected.f2) << c.hz << " Hz";
    EXPECT_EQ(m.fx, c.expected.fx) << c.hz << " Hz";
    EXPECT_EQ(m.fr, c.expected.fr) << c.hz << " Hz";
  }
}

TEST(Markers, InsideTheSweepAMarkerFallsOnOneOrTwoSamples) {
  DesignRecord r = TestLoop(kActiveLoop);
  // Counts the samples of the D = 4 sweep, 10 Hz to 100 kHz, that carry the FR marker.
  auto samples_marked = [&](double fr) {
    r.FR = static_cast<float>(fr);
    int marked = 0;
    for (int i = 1; i <= kSweepSamples; ++i) {
      const float f = SampleFrequency(4, i);
      marked += MarkersAt(r, f, AngularFrequency(f)).fr;
    }
    return marked;
  };
  // Neighbouring samples are a factor 10^(1/120), about 1.94 %, apart, slightly less than the 2 %
  // window. A marker midway between two is about 0.96 % from each and hits both, while one on a
  // sample is too far from its neighbours. This is what keeps a marker inside the sweep from being
  // missed.
  const double halfway = std::pow(10.0, 2 + 0.5 / kSamplesPerDecade);
  EXPECT_EQ(samples_marked(halfway), 2);
  EXPECT_EQ(samples_marked(1000), 1);
  // The window reaches 1 % down, to about 100010 Hz, just past the end of the sweep.
  EXPECT_EQ(samples_marked(100000 * 1.0102), 0) << "above the last sample";
  EXPECT_EQ(samples_marked(10 / 1.0102), 0) << "below the first sample";
}

struct Peak {
  int sample;
  float A;
};

Peak FrequencyStepPeak(float DF) {
  Peak peak{1, StepResponseAt(1, DF).A};
  for (int i = 2; i <= kSweepSamples; ++i) {
    const float a = StepResponseAt(i, DF).A;
    // The strict comparison keeps the earliest of equal samples.
    if (a > peak.A) peak = {i, a};
  }
  return peak;
}

// A sweep skipped because it cannot fail must be one that does not fail:
// loops far out of the ordinary (parts over 40 decades, either sign, both
// loop types, every decade window) are swept sample by sample wherever the
// bound says they pass, and ordinary loops are all seen to pass.
TEST(SweepCannotFail, HoldsOnlyForSweepsThatPass) {
  std::mt19937_64 source(2027);
  std::uniform_real_distribution<double> exponent(-20, 20);
  std::uniform_int_distribution<int> coin(0, 7);
  const auto part = [&](double centre, double spread) {
    const float value = static_cast<float>(centre * std::pow(10.0, exponent(source) * spread));
    return spread >= 1.0 && coin(source) == 0 ? -value : value;
  };
  int claimed = 0;
  for (int n = 0; n < 4000; ++n) {
    DesignRecord r = testing::StandardTestComponents(n % 2 ? kPassiveLoop : kActiveLoop, 1);
    const double spread = n < 2000 ? 1.0 : 0.05;  // wild, then near the worked example
    r.R1 = part(r.R1, spread);
    r.C1 = part(r.C1, spread);
    r.R2 = part(r.R2, spread);
    r.KV = part(r.KV, spread);
    r.KO = part(r.KO, spread);
    r.N = part(r.N, spread);
    if (ErrorCode([&] { AnalyzeComponents(r); }) != 0) continue;
    for (int D = -1; D <= 9; ++D) {
      const SweepTerms terms = SweepTermsOf(r, static_cast<float>(n % 3 == 0));
      const SweepFrequencies& table = *KeptSweepFrequencies(D);
      if (!SweepCannotFail(terms, table)) {
        EXPECT_FALSE(spread < 1.0 && D == DecadeExponentOf(r.F3))
            << "an ordinary loop, design " << n;
        continue;
      }
      ++claimed;
      for (int i = 0; i < kSweepSamples; ++i) {
        ASSERT_EQ(ErrorCode([&] { (void)ResponseAt(terms, table.w[static_cast<std::size_t>(i)]); }),
                  0)
            << "design " << n << ", D " << D << ", sample " << i + 1;
      }
    }
  }
  EXPECT_GT(claimed, 10000);
}

// The row's answers are the single design's, bit for bit, in the plain
// loop and in the processor's vectors: T1, T2 and K from the ordinary to
// the absurd (zeros of both signs, subnormals, the largest float,
// infinities, NaN, negative values), over the kept windows and windows that
// are empty, upside down or not positive, for several KO.
TEST(SweepsCannotFail, GivesEachDesignsOwnAnswer) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  const float odd[] = {0.0f,
                       -0.0f,
                       1e-45f,
                       1e-40f,
                       1.17549435e-38f,
                       1e-30f,
                       1e-7f,
                       1.0f,
                       1e7f,
                       1e30f,
                       kMax,
                       kInf,
                       -kInf,
                       -1.0f,
                       -1e-30f,
                       std::numeric_limits<float>::quiet_NaN()};
  std::mt19937_64 source(31);
  std::uniform_real_distribution<double> exponent(-12, 12);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(odd) - 1);
  std::uniform_int_distribution<int> coin(0, 3);
  const auto value = [&](double centre) {
    return coin(source) == 0 ? odd[pick(source)]
                             : static_cast<float>(centre * std::pow(10.0, exponent(source)));
  };
  constexpr std::size_t kCount = 20000;
  std::vector<float> T1(kCount), T2(kCount), K(kCount), w_low(kCount), w_high(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    T1[i] = value(1e-3);
    T2[i] = value(1e-4);
    K[i] = value(1e4);
    const SweepFrequencies& table = *KeptSweepFrequencies(static_cast<int>(i % 11) - 1);
    w_low[i] = table.w.front();
    w_high[i] = table.w.back();
    if (i % 7 == 0) w_low[i] = odd[pick(source)];
    if (i % 13 == 0) std::swap(w_low[i], w_high[i]);
    if (i % 17 == 0) w_high[i] = w_low[i];
  }
  const SweepRow row{T1.data(), T2.data(), K.data(), w_low.data(), w_high.data()};
  for (const float KO : {1.0f, 1e5f, 1e-30f, 0.0f, -1.0f, kMax}) {
    for (const bool plain : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "KO " << KO << (plain ? ", plain" : ", vectors"));
      lanes::ForcePlainLanes(plain);
      std::vector<unsigned char> answers(kCount, 2);
      SweepsCannotFail(kCount, KO, row, answers.data());
      lanes::ForcePlainLanes(false);
      int held = 0;
      for (std::size_t i = 0; i < kCount; ++i) {
        SweepTerms t;
        t.T1 = T1[i];
        t.T2 = T2[i];
        t.K = K[i];
        t.KO = KO;
        if (t.T1 != 0) t.K_over_T1 = t.K / t.T1;
        t.closed_loop_gain = t.K_over_T1;
        SweepFrequencies window{};
        window.w.front() = w_low[i];
        window.w.back() = w_high[i];
        const bool alone = SweepCannotFail(t, window);
        ASSERT_EQ(answers[i], alone ? 1 : 0)
            << "design " << i << ": T1 " << T1[i] << ", T2 " << T2[i] << ", K " << K[i] << ", w "
            << w_low[i] << " to " << w_high[i];
        held += alone ? 1 : 0;
      }
      if (KO > 0 && KO < kMax) {
        EXPECT_GT(held, 100);
      }
    }
  }
}

TEST(StepResponse, PeaksOfTheFrequencyStepCurve) {
  struct Case {
    float DF;
    int sample;
    double degrees;
    int row;
  };
  // Time advances 1/48 per sample from x = 0. With DF = 1 the curve is x * e^-x, which peaks at x
  // = 1, sample 49, with 1/e radian or 21.08 degrees. At 207 rows per radian above row 202, that
  // is row 126.
  const Case cases[] = {
      {0.5f, 59, 31.30, 89},
      {0.707f, 54, 0.4560 * 57.29578, 108},
      {1.0f, 49, 21.08, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DF);
    const Peak peak = FrequencyStepPeak(c.DF);
    EXPECT_EQ(peak.sample, c.sample);
    EXPECT_NEAR(peak.A, c.degrees, 0.01);
    EXPECT_EQ(FrequencyStepRow(peak.A), c.row);
  }
  // For DF = 2 samples 37 and 38 differ by less than one rounding step;
  // the drawn row is what matters.
  EXPECT_EQ(FrequencyStepRow(FrequencyStepPeak(2.0f).A), 157);
  EXPECT_NEAR(FrequencyStepPeak(2.0f).A, 0.2185 * 57.29578, 0.01);
}

TEST(StepResponse, StartAndShapeOfBothCurves) {
  for (float DF : {0.0f, 0.5f, 1.0f, 2.0f, 10.0f}) {
    const StepSample s = StepResponseAt(1, DF);
    EXPECT_EQ(s.A, 0.0f) << DF;
    // The phase-step curve starts at one radian, expressed in degrees, whatever the damping.
    EXPECT_FLOAT_EQ(s.B, DEG) << DF;
    EXPECT_EQ(FrequencyStepRow(s.A), 202);
    EXPECT_EQ(PhaseStepRow(s.B), 82);
  }
  // Critically damped: B is 0 at one time constant and negative after it.
  EXPECT_NEAR(StepResponseAt(49, 1.0f).B, 0, 1e-5);
  EXPECT_EQ(PhaseStepRow(StepResponseAt(49, 1.0f).B), 202);
  EXPECT_LT(StepResponseAt(50, 1.0f).B, 0);
  // DF = 2: the phase-step curve crosses zero between samples 37 and 38.
  EXPECT_GT(StepResponseAt(37, 2.0f).B, 0);
  EXPECT_LT(StepResponseAt(38, 2.0f).B, 0);
  EXPECT_GT(StepResponseAt(481, 2.0f).A, 0);
  // Undamped: A = sin(x), B = cos(x) without decay.
  for (int i : {25, 100, 300, 481}) {
    const double x = (i - 1) / 48.0;
    EXPECT_NEAR(StepResponseAt(i, 0).A, std::sin(x) * DEG, 1e-3) << i;
    EXPECT_NEAR(StepResponseAt(i, 0).B, std::cos(x) * DEG, 1e-3) << i;
  }
  // A full radian is 207 rows on this scale, so both signs leave the 350-row screen; the row is
  // returned without clipping. The phase-step scale has 120 rows per radian and stays inside.
  EXPECT_EQ(FrequencyStepRow(-DEG), 409);
  EXPECT_EQ(FrequencyStepRow(DEG), -5);
  EXPECT_EQ(PhaseStepRow(-DEG), 322);
}

TEST(StepResponse, HeavilyOverdampedLoopUsesTheClampedArgument) {
  // DF = 10: b*x passes 88 near x = 8.85 (sample 426); from there sinh and
  // cosh are those of 88.0296, so A and B shrink with exp(-DF*x) alone.
  const double clamp = 88.0296f;
  // b is sqrt(DF^2 - 1), the rate inside sinh and cosh for an overdamped loop.
  const double b = std::sqrt(99.0f);
  for (int i : {430, 460, 481}) {
    const double x = static_cast<float>((i - 1) / 48.0);
    ASSERT_GT(b * x, 88.0);
    const double expected = std::sinh(clamp) * std::exp(-10 * x) / b * DEG;
    // The tolerance is relative because the values fall from about 0.75 degrees at sample 430 to
    // about 2E-5 at 481, where a fixed one would accept nearly anything.
    EXPECT_NEAR(StepResponseAt(i, 10).A, expected, std::fabs(expected) * 1e-4) << i;
  }
  EXPECT_TRUE(std::isfinite(StepResponseAt(481, 10).B));
}

TEST(PixelRows, MagnitudeAndPhaseMarginRows) {
  struct Case {
    float db;
    int Y0, R;
    int row;
  };
  // The row is Y0 - db * 252 / R, since the plot is 252 rows high: 20 dB with R = 120 is 42 rows,
  // which takes 161 to 119.
  const Case cases[] = {
      {0, 161, 120, 161}, {20, 161, 120, 119}, {-60, 161, 120, 287},
      {0, 35, 120, 35},   {10, 287, 30, 203},  {150, 161, 300, 35},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MagnitudeRow(c.db, c.Y0, c.R), c.row) << c.db << " dB, Y0 " << c.Y0 << " R " << c.R;
  }
  // The phase scale has 1.4 rows per degree, from 0 at row 35 to -90 at row 161.
  EXPECT_EQ(PhaseMarginRow(0), 35);
  EXPECT_EQ(PhaseMarginRow(-90), 161);
  EXPECT_EQ(PhaseMarginRow(-45), 98);
}

// An undamped loop with a negative DF (a design file can hold one) grows
// without bound; its rows must stay far off the screen, not wrap round.
TEST(PixelRows, ValuesOfAnySizeGiveRowsFarOffTheScreen) {
  // Near the largest float and far beyond an int, where a direct conversion is undefined in C++.
  // With R = 30 the scaling even exceeds the float range.
  constexpr float kHuge = 3e38f;
  EXPECT_LT(FrequencyStepRow(kHuge), -100000);
  EXPECT_GT(FrequencyStepRow(-kHuge), 100000);
  EXPECT_LT(PhaseStepRow(kHuge), -100000);
  EXPECT_GT(MagnitudeRow(-kHuge, 161, 30), 100000);
  EXPECT_LT(PhaseMarginRow(kHuge), -100000);
}

}  // namespace
}  // namespace morva
