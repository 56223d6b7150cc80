// The output noise of the loop as built, against the closed forms of the
// second-order loop: a flat reference integrates to the noise bandwidth of
// the analysis, a VCO falling 20 dB a decade to c*PI^2/(DF*WN), both for
// the high-gain active loop, which the exact loop becomes as KO grows.

#include "design/loop_noise.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "design/analysis.h"
#include "design/constants.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::StandardTestComponents;

// The band that holds all but a few parts in 10^9 of either integral.
constexpr double kFrom = 1e-4;
constexpr double kTo = 1e13;

struct Design {
  float loop_type;
  double KO, R1, C1, R2;
};

DesignRecord Analysed(const Design& d) {
  DesignRecord r = StandardTestComponents(d.loop_type, 1);
  r.KO = static_cast<float>(d.KO);
  r.R1 = static_cast<float>(d.R1);
  r.C1 = static_cast<float>(d.C1);
  r.R2 = static_cast<float>(d.R2);
  AnalyzeComponents(r);
  return r;
}

// High-gain active loops of several dampings and bandwidths.
constexpr Design kHighGain[] = {
    {kActiveLoop, 1e6, 15000, 0.047e-6, 1000}, {kActiveLoop, 1e7, 15000, 0.047e-6, 300},
    {kActiveLoop, 1e9, 15000, 0.047e-6, 4700}, {kActiveLoop, 1e6, 2200, 1e-6, 100},
    {kActiveLoop, 1e8, 470000, 10e-9, 68000},
};

TEST(LoopNoise, FlatReferenceIntegratesToTheNoiseBandwidth) {
  const NoiseProfile flat{{kFrom, kTo}, {0, 0}};
  for (const Design& d : kHighGain) {
    const DesignRecord r = Analysed(d);
    SCOPED_TRACE(::testing::Message() << "KO " << d.KO << " R2 " << d.R2 << " DF " << r.DF);
    const auto n = LoopOutputNoise(r, {&flat, nullptr, std::nullopt}, kFrom, kTo);
    ASSERT_TRUE(n);
    // The reference is multiplied by N at the output.
    const double integral = n->reference.ssb_power / (static_cast<double>(r.N) * r.N);
    const double bandwidth = 0.25 * (1.0 / r.T2 + static_cast<double>(r.K) * r.T2 / r.T1);
    EXPECT_NEAR(integral / bandwidth, 1, 1e-6);
    EXPECT_NEAR(integral / r.noise_bandwidth, 1, 1e-6);
    EXPECT_EQ(n->reference.share, 1);
  }
}

TEST(LoopNoise, VcoFallingTwentyDbADecadeGivesTheSecondOrderClosedForm) {
  // L = c/f^2 with c = 1e-4 (-40 dBc/Hz at 1 Hz).
  const double c = 1e-4;
  const NoiseProfile vco{{kFrom, kTo}, {-40 + 80, -40 - 260}};
  for (const Design& d : kHighGain) {
    const DesignRecord r = Analysed(d);
    SCOPED_TRACE(::testing::Message() << "KO " << d.KO << " R2 " << d.R2 << " DF " << r.DF);
    const auto n = LoopOutputNoise(r, {nullptr, &vco, std::nullopt}, kFrom, kTo);
    ASSERT_TRUE(n);
    const double WN = std::sqrt(static_cast<double>(r.K) / r.T1);
    const double DF = 0.5 * r.T2 * WN;
    const double variance = 2 * n->vco.ssb_power;
    EXPECT_NEAR(variance / (c * PI * PI / (DF * WN)), 1, 1e-6);
    EXPECT_NEAR(n->figures.phase_rms_rad / std::sqrt(c * PI * PI / (DF * WN)), 1, 1e-6);
  }
}

// The error responses of the exact passive loop and of the high-gain form
// of the Bode plot part well below the natural frequency: s*(1 + s*T1)/K
// against s^2*T1/K, 1/(w*T1) apart, 26.5 dB at 10 Hz for the worked
// example.
TEST(LoopNoise, ThePassiveLoopIsTheExactOneNotTheHighGainForm) {
  const DesignRecord r = Analysed({kPassiveLoop, 1, 15000, 0.047e-6, 1000});
  const ClosedLoop l = ClosedLoopOf(r);
  const double w = 2 * PI * 10;
  const double K = r.K, T1 = r.T1, T2 = r.T2;
  const double high_gain =
      w * w / std::sqrt(std::pow(w * K * T2 / T1, 2) + std::pow(K / T1 - w * w, 2));
  EXPECT_NEAR(10 * std::log10(ErrorPower(l, 10)) - 20 * std::log10(high_gain), 26.5, 0.05);
  // Far below the loop the closed loop passes the reference whole, far
  // above it the error response passes the VCO whole.
  EXPECT_NEAR(ClosedLoopPower(l, 1e-3), 1, 1e-6);
  EXPECT_NEAR(ErrorPower(l, 1e9), 1, 1e-6);
}

TEST(LoopNoise, SharesAddUpAndTheBandIsCutToTheProfiles) {
  const DesignRecord r = Analysed({kActiveLoop, 100000, 15000, 0.047e-6, 1000});
  const NoiseProfile ref{{10, 1e6}, {-130, -160}};
  const NoiseProfile vco{{100, 1e7}, {-40, -160}};
  const auto n = LoopOutputNoise(r, {&ref, &vco, -150.0}, 1, 250e3);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->from_hz, 100);
  EXPECT_EQ(n->to_hz, 250e3);
  EXPECT_EQ(n->cut_to, (std::vector<std::string>{"the reference profile", "the VCO profile"}));
  EXPECT_NEAR(n->reference.share + n->vco.share + n->floor.share, 1, 1e-6);
  EXPECT_GT(n->floor.share, 0);
  EXPECT_NEAR(n->carrier_hz, 200e6, 1);
  // The same band asked for at once, and with a tolerance a thousand times
  // finer, gives the same figures.
  const auto same = LoopOutputNoise(r, {&ref, &vco, -150.0}, 100, 250e3, 1e-12);
  ASSERT_TRUE(same);
  EXPECT_NEAR(same->ssb_power / n->ssb_power, 1, 1e-9);
  // Nothing to integrate: no source, or a band beside the profiles.
  EXPECT_FALSE(LoopOutputNoise(r, {}, 1, 250e3));
  EXPECT_FALSE(LoopOutputNoise(r, {&ref, nullptr, std::nullopt}, 2e6, 3e6));
}

TEST(LoopNoise, OutputPointsAreEachSourceShapedByItsResponse) {
  const DesignRecord r = Analysed({kActiveLoop, 100000, 15000, 0.047e-6, 1000});
  const NoiseProfile ref{{10, 1e6}, {-130, -130}};
  const OutputPoint p = OutputPointAt(r, {&ref, nullptr, -150.0}, 10);
  ASSERT_TRUE(p.reference_dbc && p.floor_dbc);
  EXPECT_FALSE(p.vco_dbc);
  // Far inside the loop: the reference times N (52.04 dB).
  EXPECT_NEAR(*p.reference_dbc, -130 + 20 * std::log10(400.0), 1e-3);
  EXPECT_NEAR(
      p.total_dbc,
      10 * std::log10(std::pow(10, *p.reference_dbc / 10) + std::pow(10, *p.floor_dbc / 10)), 1e-9);
  const std::vector<double> offsets = LogOffsets(10, 1e5, 10);
  EXPECT_EQ(offsets.size(), 41u);
  EXPECT_EQ(offsets.front(), 10);
  EXPECT_EQ(offsets.back(), 1e5);
  EXPECT_NEAR(offsets[10], 100, 1e-9);
}

TEST(LoopNoise, ALoopWithoutGainCannotBeFormed) {
  DesignRecord r = Analysed({kActiveLoop, 100000, 15000, 0.047e-6, 1000});
  r.K = 0;
  EXPECT_EQ(testing::ErrorCode([&] { ClosedLoopOf(r); }), 11);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// The fixed rule of the tolerance spread, made for the worked example and
// the corners of R and C within 5 %, gives the adaptive integration's power
// for designs anywhere between them, with few nodes.
TEST(LoopNoiseRule, AgreesWithTheIntegrationAcrossTheTolerances) {
  const NoiseProfile ref{{1, 10, 100, 1e3, 1e4, 1e6}, {-112, -136, -150, -157, -161, -163}};
  const NoiseProfile vco{{10, 100, 1e3, 1e4, 1e5, 1e6, 1e7},
                         {-22, -51, -79, -103, -124, -144, -157}};
  const NoiseSources sources{&ref, &vco, -150.0};
  const auto design = [](double r1, double c1, double r2) {
    return Analysed({kActiveLoop, 100000, 15000 * r1, 0.047e-6 * c1, 1000 * r2});
  };
  std::vector<DesignRecord> probes = {design(1, 1, 1)};
  for (double a : {0.95, 1.05}) {
    for (double b : {0.95, 1.05}) {
      for (double c : {0.95, 1.05}) probes.push_back(design(a, b, c));
    }
  }
  const auto rule = NoiseRuleFor(probes, sources, 10, 250e3);
  ASSERT_TRUE(rule);
  EXPECT_LT(rule->w2.size(), 300u);
  EXPECT_NEAR(rule->carrier_hz, 200e6, 1);
  for (const auto& [r1, c1, r2] : std::vector<std::array<double, 3>>{
           {1, 1, 1}, {0.95, 1.05, 0.95}, {1.02, 0.97, 1.04}, {0.96, 0.99, 1.0}}) {
    const DesignRecord r = design(r1, c1, r2);
    const auto exact = LoopOutputNoise(r, sources, 10, 250e3);
    ASSERT_TRUE(exact);
    EXPECT_NEAR(RulePower(*rule, ClosedLoopOf(r)) / exact->ssb_power, 1, 1e-5)
        << r1 << " " << c1 << " " << r2;
  }
  EXPECT_FALSE(NoiseRuleFor({}, sources, 10, 250e3));

  // Many loops at once give each one's own power, to the last bit, the
  // eight-wide rows and the loops left over alike.
  std::vector<ClosedLoop> loops;
  for (int i = 0; i < 19; ++i) loops.push_back(ClosedLoopOf(design(0.95 + 0.005 * i, 1, 1.02)));
  std::vector<double> powers(loops.size());
  RulePowers(*rule, loops, powers);
  for (std::size_t i = 0; i < loops.size(); ++i) {
    EXPECT_EQ(powers[i], RulePower(*rule, loops[i])) << i;
  }
}

}  // namespace
}  // namespace morva
