// The jitter of a tolerance spread: each design's by the fixed rule agrees
// with the adaptive integration of that design, and the spread's percentiles
// are taken as the other figures' are.

#include "plots/spread_jitter.h"

#include <gtest/gtest.h>

#include <random>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "plots/tolerance_spread.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

// Each profile pairs its two lists by position, so they must stay equal in length, with the first
// list rising.
const NoiseProfile kReference{{1, 10, 100, 1e3, 1e4, 1e6}, {-112, -136, -150, -157, -161, -163}};
const NoiseProfile kVco{{10, 100, 1e3, 1e4, 1e5, 1e6, 1e7},
                        {-22, -51, -79, -103, -124, -144, -157}};

// The sources are held by address, which stays valid because both profiles are namespace
// constants.
SpreadNoise Noise() {
  return {{&kReference, &kVco, -155.0}, 10, 250e3};
}

// Only the address of noise is kept, so the caller's object must outlive the run; the tests hold
// it in a local.
SpreadSettings Settings(int threads, const SpreadNoise& noise) {
  SpreadSettings settings;
  settings.threads = threads;
  settings.noise = &noise;
  return settings;
}

TEST(SpreadJitter, WithoutTolerancesEveryDesignHasTheNominalJitter) {
  const DesignRecord inputs = testing::StandardTestComponents(kActiveLoop, 1);
  const SpreadNoise noise = Noise();
  const ToleranceSpread s = RunToleranceSpread(inputs, {}, 40, 1, Settings(2, noise));
  ASSERT_TRUE(s.jitter && s.jitter->nominal && s.jitter->min && s.jitter->max);
  // With zero tolerances every draw repeats the same parts, so the extremes must match exactly,
  // not just closely.
  EXPECT_EQ(*s.jitter->min, *s.jitter->max);
  // A ratio makes the tolerance relative; jitters in seconds are too small for an absolute one.
  EXPECT_NEAR(*s.jitter->median / *s.jitter->nominal, 1, 1e-6);
  ASSERT_TRUE(s.nominal_noise);
  EXPECT_EQ(*s.jitter->nominal, s.nominal_noise->figures.jitter_s);
  // Without noise sources there is no jitter.
  EXPECT_FALSE(RunToleranceSpread(inputs, {}, 40, 1).jitter);
}

// Designs drawn as the spread draws them, each integrated on its own.
TEST(SpreadJitter, EachDesignAgreesWithItsOwnIntegration) {
  const DesignRecord inputs = testing::StandardTestComponents(kActiveLoop, 1);
  const Tolerances t{5, 10, 5, 5};
  const SpreadNoise noise = Noise();
  DesignRecord nominal = inputs;
  AnalyzeComponents(nominal);
  const auto jitter = SpreadJitterFor(inputs, nominal, t, noise);
  ASSERT_TRUE(jitter);
  std::mt19937_64 source(99);
  const auto draw = [&](float value, double percent) {
    // The shift keeps the top 53 bits, which a double holds exactly, so u lies in [0, 1).
    const double u = static_cast<double>(source() >> 11) * 0x1.0p-53;
    // 2u - 1 spans [-1, 1): at 5 percent, u = 0.75 gives a factor of 1 + 0.05 * 0.5 = 1.025.
    return checked::Store(value * (1.0 + percent / 100.0 * (2.0 * u - 1.0)));
  };
  for (int i = 0; i < 50; ++i) {
    DesignRecord r = inputs;
    r.R1 = draw(inputs.R1, t.R_percent);
    r.C1 = draw(inputs.C1, t.C_percent);
    r.R2 = draw(inputs.R2, t.R_percent);
    r.KV = draw(inputs.KV, t.KV_percent);
    r.KD = draw(inputs.KD, t.KD_percent);
    // The rule gets the drawn parts before AnalyzeComponents has updated the record; the
    // integration below gets the analysed one.
    const float by_rule = DesignJitter(*jitter, r);
    AnalyzeComponents(r);
    const auto exact = LoopOutputNoise(r, noise.sources, noise.from_hz, noise.to_hz);
    ASSERT_TRUE(exact);
    EXPECT_NEAR(by_rule / exact->figures.jitter_s, 1, 1e-5) << i;
  }
}

TEST(SpreadJitter, ThePercentilesLieWithinTheDesignsJitters) {
  const DesignRecord inputs = testing::StandardTestComponents(kPassiveLoop, 5);
  const SpreadNoise noise = Noise();
  const ToleranceSpread s = RunToleranceSpread(inputs, {1, 5, 2, 2}, 5000, 3, Settings(3, noise));
  ASSERT_TRUE(s.jitter && s.jitter->min && s.jitter->p1 && s.jitter->median && s.jitter->p99);
  // One percent of 5000 designs is 50, so p1 should lie strictly above the minimum.
  EXPECT_LT(*s.jitter->min, *s.jitter->p1);
  EXPECT_LT(*s.jitter->p1, *s.jitter->median);
  EXPECT_LT(*s.jitter->median, *s.jitter->p99);
  EXPECT_LT(*s.jitter->p99, *s.jitter->max);
  EXPECT_NEAR(*s.jitter->median / *s.jitter->nominal, 1, 0.02);
  // The same seed on one thread gives the same jitters.
  const ToleranceSpread one = RunToleranceSpread(inputs, {1, 5, 2, 2}, 5000, 3, Settings(1, noise));
  // Exact equality: sharing the designs among three threads must not change even the last bit.
  EXPECT_EQ(one.jitter->p99, s.jitter->p99);
}

}  // namespace
}  // namespace morva
