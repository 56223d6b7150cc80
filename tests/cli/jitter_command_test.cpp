// `morva jitter`: the figures of a profile file, and its bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::Call;
using testing::Result;

// Runs the jitter command on small noise profiles written to disk and checks its exit status,
// text, JSON and messages. Each test writes its profile through the fixture, passes the returned
// path to the command and compares what comes back. Expected figures are either literal text or
// worked out from a closed-form integral, so the arithmetic is checked apart from the layout.
// GoogleTest builds a new fixture for each test, so no profile is shared between tests.
class JitterCommand : public ::testing::Test {
 protected:
  // Returns the full path as a string because the tests need it twice: as the --profile argument
  // and as the start of the expected messages.
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    testing::WriteFile(path, text);
    return path;
  }
  testing::TempDir dir_;
};

TEST_F(JitterCommand, PrintsTheFiguresOfTheProfile) {
  // The segments fall by 15, 10, 10 and 0 dB per decade, so sloped and flat stretches both count,
  // the last one only 1 Hz wide.
  const std::string p = File("an.txt", "10,-60\n100,-75\n1000,-85\n10000,-95\n10001,-95\n");
  const Result lines = Call("jitter", {"--profile", p, "--carrier", "600E6"});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.err, "");
  EXPECT_EQ(lines.out, "Profile      " + p +
                           ", 5 points, 10 Hz to 10.001 kHz\n"
                           "Carrier      600 MHz\n"
                           "Band         10 Hz to 10.001 kHz\n"
                           "Integrated   -45.49 dBc\n"
                           "RMS phase    0.007515 rad, 0.4306 deg\n"
                           "RMS jitter   1.993 ps\n");
  const nlohmann::json j = testing::Parsed(Call(
      "jitter", {"--profile", p, "--carrier", "600E6", "--from", "100", "--to", "1000", "--json"}));
  // -75 to -85 dBc/Hz from 100 Hz to 1 kHz is 10^-7.5 * 100 * ln(10).
  const double power = std::pow(10.0, -7.5) * 100 * std::log(10.0);
  // The power is about 7.28e-6, or -51.4 dBc. Decibels can be compared by difference, but the
  // phase and jitter are compared as ratios: the jitter is near 1e-12 s, so an absolute tolerance
  // of 1e-6 would accept a wrong value.
  EXPECT_NEAR(j["integrated_dbc"].get<double>(), 10 * std::log10(power), 1e-4);
  EXPECT_NEAR(j["phase_rms_rad"].get<double>() / std::sqrt(2 * power), 1, 1e-6);
  EXPECT_NEAR(j["jitter_s"].get<double>() / (std::sqrt(2 * power) / (2 * M_PI * 600e6)), 1, 1e-6);
  EXPECT_EQ(j["from_hz"], 100);
  EXPECT_EQ(j["to_hz"], 1000);
  EXPECT_EQ(j["notes"].size(), 0u);
}

TEST_F(JitterCommand, ABandBeyondTheProfileIsCutWithANote) {
  const std::string p = File("flat.txt", "100 -100\n1e4 -100\n");
  // With --from at 1 Hz and no --to, only the lower end moves, up to 100 Hz. The note must appear
  // both in the JSON and on the error stream.
  const Result r = Call("jitter", {"--profile", p, "--carrier", "1E6", "--from", "1", "--json"});
  const nlohmann::json j = testing::Parsed(r);
  EXPECT_EQ(j["from_hz"], 100);
  EXPECT_EQ(j["notes"][0], "the band is cut to 100 Hz to 10 kHz, the range of the profile");
  EXPECT_EQ(r.err,
            "morva jitter: note: the band is cut to 100 Hz to 10 kHz, the range of the "
            "profile\n");
}

// Profiles at the corners of the offsets and levels a file may hold, over
// their whole range and at the carriers' extremes, integrate to finite
// figures: the bounds keep every closed form inside double range.
TEST_F(JitterCommand, ProfilesAtTheBoundsIntegrateToFiniteFigures) {
  // 1.0000000000000002 is the next double above 1, so some profiles jump 800 dB across the
  // narrowest possible segment, where the slope is steepest.
  const std::string profiles[] = {
      "1e-9 300\n1e15 300\n",
      "1e-9 -500\n1e15 -500\n",
      "1e-9 300\n1e15 -500\n",
      "1e-9 -500\n1e15 300\n",
      "1e-9 -500\n1.0000000000000002e-9 300\n1e15 -500\n",
      "1 -500\n1.0000000000000002 300\n1e15 300\n",
      "1e-9 -500\n1.0000000000000002e-9 -500\n",
  };
  for (const std::string& text : profiles) {
    const std::string p = File("corner.txt", text);
    for (const char* carrier : {"1E-3", "1E15"}) {
      const Result r = Call("jitter", {"--profile", p, "--carrier", carrier, "--json"});
      ASSERT_EQ(r.status, 0) << text << r.err;
      const nlohmann::json j = nlohmann::json::parse(r.out);
      for (const char* figure : {"integrated_dbc", "phase_rms_rad", "jitter_s"}) {
        EXPECT_TRUE(std::isfinite(j[figure].get<double>())) << text << figure;
        // Only the dBc figure may be negative. The last profile is about 2e-25 Hz wide at -500
        // dBc/Hz, giving roughly -747 dBc, hence a floor of -1000.
        EXPECT_GE(j[figure].get<double>(), figure[0] == 'i' ? -1e3 : 0.0) << text << figure;
      }
    }
  }
}

TEST_F(JitterCommand, BadInputIsOneLineAndStatus2) {
  const std::string good = File("good.txt", "100 -100\n1e4 -100\n");
  const std::string one = File("one.txt", "# a point\n100 -100\n");
  const std::string falling = File("falling.txt", "100 -100\n1e4 -100\n1e3 -110\n");
  const std::string not_a_number = File("nan.txt", "100 -100\n1e4 nan\n");
  const std::string words = File("words.txt", "offset level\n");
  // 1e30 is a finite number, so this reaches the range check on levels, unlike the nan above.
  const std::string loud = File("loud.txt", "10 1e30\n1000 -100\n");
  const struct {
    testing::Args args;
    std::string line;
  } cases[] = {
      {{"--profile", one, "--carrier", "1E6"},
       one + " line 2: the only point: a profile needs at least two"},
      {{"--profile", falling, "--carrier", "1E6"},
       falling + " line 3: the offset 1000 Hz does not rise above 10000 Hz of the point before"},
      {{"--profile", not_a_number, "--carrier", "1E6"},
       not_a_number + " line 2: a level that is not a finite number: \"1e4 nan\""},
      {{"--profile", words, "--carrier", "1E6"},
       words + " line 1: wants an offset in Hz and a level in dBc/Hz, not \"offset level\""},
      {{"--profile", loud, "--carrier", "1E6"},
       loud + " line 1: the level 1e+30 dBc/Hz lies outside -500 to +300 dBc/Hz"},
      {{"--profile", good, "--carrier", "0"}, "option --carrier wants a frequency above 0 Hz"},
      {{"--profile", good, "--carrier", "1E6", "--from", "1E3", "--to", "100"},
       "option --from wants a frequency below --to"},
      {{"--profile", good, "--carrier", "1E6", "--from", "2E4"},
       "the band 20 kHz to 10 kHz lies outside the profile's 100 Hz to 10 kHz"},
      {{"--carrier", "1E6"}, "missing option --profile"},
  };
  // With --from 2E4 alone, the upper end comes from the profile, so the message names 20 kHz to 10
  // kHz instead of blaming --to.
  for (const auto& c : cases) {
    const Result r = Call("jitter", c.args);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "morva jitter: " + c.line + "\n");
  }
}

}  // namespace
}  // namespace morva
