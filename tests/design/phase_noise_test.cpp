// Profiles as power laws between their points, integrated piece by piece in
// closed form, and the jitter of the single-sideband convention.

#include "design/phase_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "design/constants.h"

namespace morva {
namespace {

TEST(PhaseNoiseProfile, OnePieceIntegratesToItsClosedForm) {
  // -100 dBc/Hz at 1 kHz falling 20 dB a decade to -140 at 100 kHz:
  // L = 1e-10 * (f/1e3)^-2, whose integral is 1e-10 * 1e3 * (1 - 1e-2).
  const NoiseProfile p{{1e3, 1e5}, {-100, -140}};
  const double power = IntegrateProfile(p, 1e3, 1e5);
  EXPECT_NEAR(power / 9.9e-8, 1, 1e-12);
  // Part of the piece: 2e3 to 5e3 Hz, 1e-10*1e6*(1/2e3 - 1/5e3).
  EXPECT_NEAR(IntegrateProfile(p, 2e3, 5e3) / (1e-4 * (1 / 2e3 - 1 / 5e3)), 1, 1e-12);
  // At 100 MHz: sqrt(2 * 9.9e-8) rad over 2*PI*1e8.
  const JitterFigures j = JitterOf(power, 1e8);
  EXPECT_NEAR(j.phase_rms_rad, std::sqrt(1.98e-7), 1e-6 * std::sqrt(1.98e-7));
  EXPECT_NEAR(j.jitter_s / (std::sqrt(1.98e-7) / (2 * PI * 1e8)), 1, 1e-6);
  EXPECT_NEAR(j.phase_rms_deg / (std::sqrt(1.98e-7) * 180 / PI), 1, 1e-6);
  EXPECT_NEAR(j.integrated_dbc, 10 * std::log10(9.9e-8), 1e-5);
}

TEST(PhaseNoiseProfile, PiecesOfEachSlopeIncludingTheLogarithmicOne) {
  const struct {
    double l0, l1;  // dBc/Hz at 10 Hz and 1 kHz
    double exact;
  } cases[] = {
      // Flat: the level times the width.
      {-120, -120, 1e-12 * 990},
      // -10 dB a decade, L = c/f: c*ln(100).
      {-100, -120, 1e-10 * 10 * std::log(100.0)},
      // Rising +10 dB a decade, L = c*f: c*(1e6 - 1e2)/2 with c = 1e-13/10.
      {-130, -110, 1e-14 * (1e6 - 1e2) / 2},
      // -30 dB a decade: c*10^3/f^3 from 10 Hz: c*10^3*(1/200 - 1/2e6) * 1.
      {-60, -120, 1e-6 * 1e3 * (1 / 200.0 - 1 / 2e6)},
  };
  for (const auto& c : cases) {
    const NoiseProfile p{{10, 1e3}, {c.l0, c.l1}};
    EXPECT_NEAR(IntegrateProfile(p, 10, 1e3) / c.exact, 1, 1e-12) << c.l0 << " to " << c.l1;
  }
  // Close to -10 dB a decade the closed form stays on its logarithmic limit.
  const NoiseProfile near{{10, 1e3}, {-100, -120.0000001}};
  EXPECT_NEAR(IntegrateProfile(near, 10, 1e3) / (1e-10 * 10 * std::log(100.0)), 1, 1e-7);
}

// The worked example of a widely published application note on converting
// phase noise to jitter: a 600 MHz oscillator, -60, -75, -85, -95, -95
// dBc/Hz at 10 Hz, 100 Hz, 1 kHz, 10 kHz and 10.001 kHz, gives 1.99 ps RMS.
TEST(PhaseNoiseProfile, PublishedWorkedExampleGivesItsJitter) {
  const NoiseProfile p{{10, 100, 1e3, 1e4, 10001}, {-60, -75, -85, -95, -95}};
  const std::optional<ProfileJitter> j = JitterOfProfile(p, 600e6, 10, 10001);
  ASSERT_TRUE(j);
  EXPECT_FALSE(j->cut);
  EXPECT_NEAR(j->figures.jitter_s, 1.99e-12, 0.005e-12);
  EXPECT_EQ(JitterText(j->figures.jitter_s), "1.993 ps");
}

TEST(PhaseNoiseProfile, BandIsCutToTheProfileAndNotExtended) {
  const NoiseProfile p{{100, 1e4}, {-100, -100}};
  const std::optional<ProfileJitter> j = JitterOfProfile(p, 1e6, 1, 1e6);
  ASSERT_TRUE(j);
  EXPECT_TRUE(j->cut);
  EXPECT_EQ(j->from_hz, 100);
  EXPECT_EQ(j->to_hz, 1e4);
  EXPECT_NEAR(j->ssb_power / (1e-10 * 9900), 1, 1e-12);
  EXPECT_FALSE(JitterOfProfile(p, 1e6, 2e4, 1e5)) << "a band beyond the profile";
}

TEST(PhaseNoiseProfile, LevelsBetweenPointsAreStraightInDbAgainstLogOffset) {
  const NoiseProfile p{{10, 1e3, 1e5}, {-80, -120, -140}};
  EXPECT_NEAR(ProfileDbcAt(p, 100), -100, 1e-9);
  EXPECT_NEAR(ProfileDbcAt(p, 1e4), -130, 1e-9);
  EXPECT_NEAR(ProfileDbcAt(p, 1e3), -120, 1e-9);
  EXPECT_NEAR(ProfileDensityAt(p, 100), 1e-10, 1e-19);
}

TEST(PhaseNoiseProfile, ProblemsOfProfilesBuiltInCode) {
  EXPECT_FALSE(ProfileProblem({{1, 2}, {-1, -2}}));
  EXPECT_TRUE(ProfileProblem({{1}, {-1}}));
  EXPECT_TRUE(ProfileProblem({{2, 1}, {-1, -2}}));
  EXPECT_TRUE(ProfileProblem({{0, 1}, {-1, -2}}));
  EXPECT_TRUE(ProfileProblem({{1, 2}, {-1, NAN}}));
  EXPECT_TRUE(ProfileProblem({{1, 2}, {-1}}));
}

TEST(PhaseNoiseProfile, JitterIsShownInTheUnitOfItsSize) {
  const struct {
    double s;
    const char* text;
  } cases[] = {{68.7e-12, "68.70 ps"}, {1.5e-15, "1.500 fs"},   {999.96e-15, "1.000 ps"},
               {123.4e-9, "123.4 ns"}, {2e-6, "2.000 us"},      {0.25e-15, "0.250 fs"},
               {0.0, "0.000 fs"},      {1e-18, "0.001 fs"},     {4.2e-22, "4.200e-22 s"},
               {999.9, "999.9 s"},     {5.6e10, "5.600e+10 s"}, {INFINITY, "inf s"}};
  for (const auto& c : cases) EXPECT_EQ(JitterText(c.s), c.text) << c.s;
}

}  // namespace
}  // namespace morva
