// `morva synthesize --series`: the synthesized design beside the same loop
// built from standard values.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using nlohmann::json;
using testing::Args;
using testing::Call;
using testing::Parsed;
using testing::Result;
using testing::With;

Args Wanted(const std::string& loop, const std::string& detector) {
  return testing::WantedLoop(loop, detector);
}

// The standard object without what the comparison adds.
json AsAnalysed(json standard) {
  standard.erase("series");
  standard.erase("change_percent");
  return standard;
}

// The standard design of the test values equals `morva analyze` of the same
// three parts, in both loops and with either detector kind.
TEST(StandardValues, TheStandardDesignIsTheAnalysisOfItsParts) {
  const struct {
    const char* loop;
    const char* detector;
    const char* series;
    const char* c_series;
    const char* R1;
    const char* C1;
  } cases[] = {
      {"active", "1", "E24", "E12", "15000", "4.7e-08"},
      {"active", "6", "E24", "E12", "15000", "4.7e-08"},
      {"passive", "5", "E24", "E12", "15000", "4.7e-08"},
      {"active", "1", "E96", "E24", "14300", "4.7e-08"},
      {"active", "1", "E6", "E6", "15000", "4.7e-08"},
      {"passive", "1", "E192", "E48", "14000", "4.42e-08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.loop) + " " + c.detector + " " + c.series + "/" + c.c_series);
    const json j = Parsed(
        Call("synthesize", With(Wanted(c.loop, c.detector),
                                {"--series", c.series, "--c-series", c.c_series, "--json"})));
    const json& standard = j.at("standard");
    EXPECT_EQ(standard.at("series"), json({{"resistors", c.series}, {"capacitor", c.c_series}}));
    const json analysed = Parsed(Call(
        "analyze", {"--loop", c.loop,   "--detector", c.detector, "--r1", c.R1,     "--c1",  c.C1,
                    "--r2",   "1000",   "--kv",       "5000000",  "--kd", "0.796",  "--ka",  "10",
                    "--ko",   "100000", "--n",        "400",      "--fr", "500000", "--json"}));
    EXPECT_EQ(AsAnalysed(standard), analysed);
    // The ideal design is the synthesis, as without --series.
    json ideal = j;
    ideal.erase("standard");
    EXPECT_EQ(ideal, Parsed(Call("synthesize", With(Wanted(c.loop, c.detector), {"--json"}))));
  }
}

TEST(StandardValues, ChangesAreInPercentOfTheIdealFigures) {
  const json j =
      Parsed(Call("synthesize", With(Wanted("active", "1"), {"--series", "E24", "--json"})));
  const json& change = j.at("standard").at("change_percent");
  for (const char* figure : {"F3", "DF", "PhaseMargin", "FL", "FP", "FT"}) {
    const double ideal = j.at(figure).get<double>();
    const double standard = j.at("standard").at(figure).get<double>();
    EXPECT_NEAR(change.at(figure).get<double>(), (standard - ideal) / ideal * 100, 1e-5) << figure;
  }
  EXPECT_EQ(change.size(), 6u);
  // 15000 ohms and 0.047 uF for 14481.9 ohms and 0.046315 uF: a smaller
  // bandwidth, as the results of the worked example show (9709.66 Hz).
  EXPECT_NEAR(change.at("F3").get<double>(), (9709.66 - 10000) / 100, 1e-3);
}

// Figures a design did not compute have no change: a standard design that
// fails the pull-in test.
TEST(StandardValues, NoChangeWhereAFigureWasNotComputed) {
  // At KA = 0.35 the ideal loop passes (K*T2 = 1.01); in E6 R2 = 1200
  // becomes 1000 and C1 = 0.0386 uF 0.033 uF, and K*T2 = 0.72 fails.
  const json j = Parsed(
      Call("synthesize", With(Wanted("active", "1"), {"--ka", "0.35", "--r2", "1200", "--series",
                                                      "E6", "--c-series", "E6", "--json"})));
  EXPECT_TRUE(j.at("FL").is_number());
  const json& standard = j.at("standard");
  EXPECT_TRUE(standard.at("FL").is_null()) << standard.dump();
  EXPECT_TRUE(standard.at("change_percent").at("FL").is_null());
  EXPECT_TRUE(standard.at("change_percent").at("PhaseMargin").is_null());
  EXPECT_TRUE(standard.at("change_percent").at("F3").is_number());
  EXPECT_NE(standard.at("warnings").dump().find("4*DF*WN*K < 2*WN^2"), std::string::npos);
}

TEST(StandardValues, TheTableShowsBothDesignsSideBySide) {
  const Result r = Call("synthesize", With(Wanted("active", "1"), {"--series", "E24"}));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "Components  Ideal            Standard E24/E12\n",
           "R1 =        14481.910 Ohms   15000.000 Ohms\n",
           "C1 =            0.046 uF         0.047 uF\n",
           "R2 =         1000.000 Ohms    1000.000 Ohms\n",
           "Damping Factor DF =     0.707           0.700          -1.02 %\n",
           "3dB Loop       BW = 10000.000  HZ    9709.660  HZ      -2.90 %\n",
           "Lockin Range   FL =  6870.641  HZ    6633.333  HZ      -3.45 %\n",
           "Natural Freq   FN =  4859.011  HZ    4739.440  HZ\n",
           "Phase Margin @ FX =    65.525 Deg      65.146 Deg      -0.58 %\n",
           "\nInputs\nKV =     5.000 MHZ/V\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
  }
}

// --save writes the standard design, which loads as the analysis of its
// parts.
TEST(StandardValues, SaveKeepsTheStandardDesign) {
  const testing::TempDir dir;
  const testing::InDirectory here(dir.path());
  ASSERT_EQ(
      Call("synthesize", With(Wanted("active", "1"), {"--series", "E24", "--save", "std"})).status,
      0);
  ASSERT_EQ(Call("synthesize", With(Wanted("active", "1"), {"--save", "ideal"})).status, 0);
  const std::string saved = dir.Read("STD.MRV");
  EXPECT_EQ(saved.substr(0, saved.find("\r\n1000\r\n")), "15000\r\n4.70000003360838D-08") << saved;
  EXPECT_NE(dir.Read("IDEAL.MRV").substr(0, 8), "15000\r\n4") << dir.Read("IDEAL.MRV");
}

}  // namespace
}  // namespace morva
