// The roads from the title to the Bode plot, driven by keys through the
// dispatcher as a user takes them, checked against the design mathematics
// run by the batch commands for the same inputs.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "cli/commands.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "platform/script/script.h"
#include "support/cli_support.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;
using testing::RowText;

// Replays a key script (the headless grammar) from a fresh start-up until
// the keys are used up; the program state is left as the last screen had it.
void Drive(Fixture& f, const std::string& script) {
  // The script is parsed here only to check its grammar; the keys themselves come from ScriptKeys
  // below. A mistyped key name thus fails with the offending token instead of as a puzzling screen
  // later on.
  const ParsedScript parsed = ParseScript(script);
  // A failed ASSERT returns from Drive alone, so the calling test still runs its own expectations
  // on a program that was never started.
  ASSERT_FALSE(parsed.error) << parsed.error->token;
  f.backend.Keys(testing::ScriptKeys(script));
  EXPECT_EQ(RunScreens(f.program, Screen::Restart), 0);
}

// The screen the program ended on, row by row.
std::string ScreenRow(const Fixture& f, int row, int from, int to) {
  return RowText(f.program.video.Text(), row, from, to);
}

// Runs a batch command inside the test process and parses its standard output as JSON. A non-zero
// exit code is recorded with the error text but does not stop the function, which must return a
// value; output that is not JSON then throws and fails the test.
nlohmann::json Batch(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  EXPECT_EQ(testing::RunBatchWords(args, out, err), 0) << err.str();
  return nlohmann::json::parse(out.str());
}

// JSON numbers are parsed in double precision; narrowing them to float lets the tests compare with
// EXPECT_EQ, without a tolerance. A missing key throws.
float Float(const nlohmann::json& j, const char* key) {
  return j.at(key).get<float>();
}

// Builds the text expected in columns 25 to 39 of the component screen. Both unit texts are 6
// characters wide, which leaves 9 of the 15 columns for the number: five places, the point and
// three decimals.
std::string Resistance(float ohms) {
  const Scaled s = ScaleResistance(ohms, false);
  return ScaledField(s, 5, 3) + (s.unit == 0 ? "  Ohms" : " MOhms");
}

// The same for a capacitor in columns 25 to 37: 9 columns of number and 4 of unit.
std::string Capacitance(float farads) {
  const Scaled s = ScaleCapacitance(farads);
  return ScaledField(s, 5, 3) + (s.unit == 0 ? "  pF" : "  uF");
}

// Values are kept as text so that the batch command and the typed keys receive the same
// characters. A passive loop has an empty ko, which is left out of both.
struct WantedLoop {
  const char* name;
  bool active;
  int detector;
  const char *bw, *df, *kv, *kd, *ka, *ko, *n, *fr, *r2;
};

// Designs across the decades, both loop types and several detectors, all
// with margins above 20 dB so that no warning interrupts the road.
const WantedLoop kWantedLoops[] = {
    {"test values", true, 1, "10000", "0.707", "5000000", "0.796", "10", "100000", "400", "500000",
     "1000"},
    {"passive test values", false, 1, "10000", "0.707", "5000000", "0.796", "10", "", "400",
     "500000", "1000"},
    {"slow active loop", true, 4, "12.5", "1.2", "25000", "0.3", "3", "2000000", "50", "25",
     "47000"},
    {"fast active loop", true, 6, "2500000", "0.5", "3E8", "0.159", "20", "1E6", "8", "1E7", "220"},
    {"passive triangular", false, 2, "300", "0.9", "80000", "1.5", "200", "", "1000", "5000",
     "3300"},
    {"passive flip-flop", false, 5, "4.7E4", "0.6", "1.2E7", "0.477", "150", "", "64", "1.6E6",
     "560"},
};

// The trailing space separates this entry from the next when entries are joined: 400 becomes "400"
// Enter followed by a space.
std::string Typed(const char* text) {
  return std::string("\"") + text + "\" Enter ";
}

// Each design is replayed three times from start-up, each time one step further: to the R2
// selection, to the component screen, and through the analysis.
TEST(NewDesignRoad, ScreensShowWhatTheSynthesisComputes) {
  for (const WantedLoop& d : kWantedLoops) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> args = {"synthesize", "--json",
                                     "--loop",     d.active ? "active" : "passive",
                                     "--detector", std::to_string(d.detector),
                                     "--bw",       d.bw,
                                     "--df",       d.df,
                                     "--kv",       d.kv,
                                     "--kd",       d.kd,
                                     "--ka",       d.ka,
                                     "--n",        d.n,
                                     "--fr",       d.fr,
                                     "--r2",       d.r2};
    if (d.active) {
      args.push_back("--ko");
      args.push_back(d.ko);
    }
    const nlohmann::json batch = Batch(args);
    // A warning window would take keys meant for the fields after it, so a design that raises one
    // ends the test here.
    ASSERT_TRUE(batch.at("warnings").empty());

    // The order must follow the order in which the screens ask. Loop type and detector are single
    // keys without Enter; the other entries end with Enter. The first design gives F1, 1, 10000,
    // 0.707, 5000000, 0.796, detector 1, 10, 100000, 400, 500000.
    std::string keys = std::string("F1 \"") + (d.active ? "1" : "2") + "\" " + Typed(d.bw) +
                       Typed(d.df) + Typed(d.kv) + Typed(d.kd) + "\"" + std::to_string(d.detector) +
                       "\" " + Typed(d.ka) + (d.active ? Typed(d.ko) : "") + Typed(d.n) +
                       Typed(d.fr);
    // Stop on the R2 selection first, then go on to the component screen.
    Fixture r2_screen;
    Drive(r2_screen, keys);
    // Finding the text at position 0 means the row starts with it; whatever follows the unit is
    // not compared.
    EXPECT_EQ(ScreenRow(r2_screen, 8, 37, 80)
                  .rfind(GeneralNumber(Float(batch.at("synthesis"), "T1")) + " S", 0),
              0u)
        << ScreenRow(r2_screen, 8, 37, 80);
    EXPECT_EQ(ScreenRow(r2_screen, 9, 37, 80)
                  .rfind(GeneralNumber(Float(batch.at("synthesis"), "T2")) + " S", 0),
              0u)
        << ScreenRow(r2_screen, 9, 37, 80);

    Fixture f;
    Drive(f, keys + Typed(d.r2));
    EXPECT_EQ(ScreenRow(f, 6, 25, 39), Resistance(Float(batch, "R1")));
    EXPECT_EQ(ScreenRow(f, 7, 25, 37), Capacitance(Float(batch, "C1")));
    EXPECT_EQ(ScreenRow(f, 8, 25, 39), Resistance(Float(batch, "R2")));
    const DesignRecord& r = f.program.record;
    EXPECT_EQ(r.R1, Float(batch, "R1"));
    EXPECT_EQ(r.C1, Float(batch, "C1"));
    // KO is compared for passive loops too, although neither side was given one: both must arrive
    // at the same value.
    EXPECT_EQ(r.KO, Float(batch, "KO"));

    // Enter analyses the components: the record then holds the batch's
    // figures of the analysis.
    Fixture plot;
    Drive(plot, keys + Typed(d.r2) + "Enter");
    const DesignRecord& p = plot.program.record;
    // These names are read from the top level of the batch output, which holds the analysis
    // figures; the T1 and T2 checked earlier came from its "synthesis" object.
    const std::pair<const char*, float> stored[] = {
        {"T1", p.T1}, {"T2", p.T2}, {"K", p.K},   {"WN", p.WN}, {"FN", p.FN},
        {"DF", p.DF}, {"F1", p.F1}, {"F2", p.F2}, {"F3", p.F3}, {"FX", p.FX}};
    for (const auto& [name, value] : stored) EXPECT_EQ(value, Float(batch, name)) << name;
  }
}

// Here the components are the input, so no bandwidth or damping is typed; both are results to be
// checked.
TEST(OldDesignRoad, RecordHoldsWhatTheAnalysisComputes) {
  const struct {
    const char* name;
    bool active;
    int detector;
    const char *r1, *c1, *r2, *kv, *kd, *ka, *ko, *n, *fr;
  } cases[] = {
      {"standard parts", true, 1, "15000", "0.047E-6", "1000", "5000000", "0.796", "10", "100000",
       "400", "500000"},
      {"passive standard parts", false, 3, "15000", "0.047E-6", "1000", "5000000", "0.796", "10",
       "", "400", "500000"},
      {"megohms and picofarads", true, 6, "2.2E6", "470E-12", "3.3E5", "1E6", "0.159", "1", "1E5",
       "10", "100000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"analyze",    "--json",
                                     "--loop",     c.active ? "active" : "passive",
                                     "--detector", std::to_string(c.detector),
                                     "--r1",       c.r1,
                                     "--c1",       c.c1,
                                     "--r2",       c.r2,
                                     "--kv",       c.kv,
                                     "--kd",       c.kd,
                                     "--ka",       c.ka,
                                     "--n",        c.n,
                                     "--fr",       c.fr};
    if (c.active) {
      args.push_back("--ko");
      args.push_back(c.ko);
    }
    const nlohmann::json batch = Batch(args);
    ASSERT_TRUE(batch.at("warnings").empty());
    Fixture f;
    // The components come first, then the loop constants in the same order as on the new design
    // road, with KO again only for an active loop.
    Drive(f, std::string("F2 \"m\" \"") + (c.active ? "1" : "2") + "\" " + Typed(c.r1) +
                 Typed(c.c1) + Typed(c.r2) + Typed(c.kv) + Typed(c.kd) + "\"" +
                 std::to_string(c.detector) + "\" " + Typed(c.ka) + (c.active ? Typed(c.ko) : "") +
                 Typed(c.n) + Typed(c.fr));
    const DesignRecord& r = f.program.record;
    // The analysis has no separate bandwidth figure to compare: the record's BW must equal F3.
    EXPECT_EQ(r.BW, Float(batch, "F3"));
    EXPECT_EQ(r.F3, Float(batch, "F3"));
    EXPECT_EQ(r.DF, Float(batch, "DF"));
    EXPECT_EQ(r.WN, Float(batch, "WN"));
    EXPECT_EQ(r.detector_type, c.detector);
    EXPECT_EQ(r.KO, Float(batch, "KO"));
    // The plot's gain-margin tests were made.
    EXPECT_TRUE(f.program.flags.plot_margins_tested);
  }
}

}  // namespace
}  // namespace morva
