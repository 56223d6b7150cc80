// The design chain's screens and the detector pop-up, driven by keys: where
// each key leads, what the record holds afterwards, and the faults that end
// on the error screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "design/captions.h"
#include "design/typed_values.h"
#include "design/warnings.h"
#include "platform/run_error.h"
#include "platform/script/script.h"
#include "screens/select_detector.h"
#include "support/fake_backend.h"
#include "support/rounds_backend.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::RowText;

// A backend that also remembers the text screen as it was when a pause
// began, and every screen presented to a key of the error screen.
class WatchingBackend : public FakeBackend {
 public:
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    last = video;
    if (video.Text().At(10, 33).ch == 'E' && RowText(video.Text(), 10, 33, 39) == "Error #") {
      error_rows.push_back(RowText(video.Text(), 10, 33, 50));
    }
  }
  void Pause(double seconds) override {
    if (paused == 0) at_pause = last;
    FakeBackend::Pause(seconds);
  }
  Video last;
  Video at_pause;
  std::vector<std::string> error_rows;
};

struct Road {
  WatchingBackend backend;
  Options options;
  Program program{backend, options};

  // Replays a key script from a fresh start-up until the keys are used up.
  explicit Road(const std::string& script) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_FALSE(parsed.error);
    backend.Keys(testing::ScriptKeys(script));
    EXPECT_EQ(RunScreens(program, Screen::Restart), 0);
  }
  std::string Row(int row, int from, int to) const {
    return RowText(program.video.Text(), row, from, to);
  }
};

// The test values up to the R2 selection, with KA and KO as given.
std::string TestLoop(const std::string& ka = "F1 Enter", const std::string& ko = "F1 Enter") {
  return "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter " + ka + " " + ko +
         " F1 Enter F1 Enter ";
}

TEST(SelectDetector, DigitsOneToSixOrEnterChooseEveryOtherKeyIsIgnored) {
  const struct {
    std::vector<KeyCode> keys;
    float type;
  } cases[] = {
      {{key::kEnter}, 1}, {{'1'}, 1},
      {{'2'}, 2},         {{'3'}, 3},
      {{'4'}, 4},         {{'5'}, 5},
      {{'6'}, 6},         {{key::kEsc, '7', '0', 'x', key::kF1, key::kF10, '3'}, 3},
  };
  for (const auto& c : cases) {
    testing::Fixture f;
    f.program.record.detector_type = 9;
    for (KeyCode k : c.keys) f.backend.Keys({k});
    SelectDetector(f.program);
    EXPECT_EQ(f.program.record.detector_type, c.type);
    EXPECT_EQ(f.backend.KeysLeft(), 0u);
    // Each type chosen has its caption for the results.
    EXPECT_TRUE(DetectorCaptionOf(f.program.record.detector_type).has_value());
  }
}

TEST(SelectR2, EscInTheFirstDesignTakesTheDefaultAfterOneSecond) {
  Road run(TestLoop() + "Esc");
  const TextScreen& shown = run.backend.at_pause.Text();
  EXPECT_EQ(RowText(shown, 22, 30, 45), "Using Default R2");
  EXPECT_EQ(shown.At(22, 30).attr, MakeAttribute({Ink{15}, Paper{1}}));
  EXPECT_DOUBLE_EQ(run.backend.paused, 1.0);
  EXPECT_EQ(run.program.record.R2, 1000);
  EXPECT_EQ(run.Row(6, 20, 39), "R1 = 14481.910  Ohms");
}

TEST(SelectR2, EscWithAnR2LeavesForTheChangeValuesScreen) {
  // The chain run again from the component screen finds R2 = 2200: Esc keeps
  // it, takes no default and computes nothing.
  Road first(TestLoop() + "\"2200\" Enter");
  const DesignRecord before = first.program.record;
  Road again(TestLoop() + "\"2200\" Enter \"r\" Esc");
  EXPECT_EQ(again.backend.paused, 0.0);
  EXPECT_EQ(again.program.record.R2, 2200);
  EXPECT_EQ(again.program.record.R1, before.R1);
  EXPECT_EQ(again.program.record.C1, before.C1);
  EXPECT_EQ(again.Row(6, 23, 56), " Enter Parameter you want changed ");
}

TEST(DesignChain, WarningAnswersLeadWhereTheDesignNeeds) {
  const struct {
    const char* name;
    std::string keys;
    float KO, KA;
    bool on_components;
  } cases[] = {
      // LO 16.5 dB: F10 raises KO to reach 20 dB, the chain runs again.
      {"low margin F10", TestLoop("F1 Enter", "\"10000\" Enter") + "F10 Esc", 0, 10, true},
      {"low margin Enter", TestLoop("F1 Enter", "\"10000\" Enter") + "Enter Esc", 10000, 10, true},
      // HI 18.8 dB: Enter goes from the R2 selection straight to the plot.
      {"high margin Enter", TestLoop("\"3\" Enter") + "Enter Esc", 100000, 3, false},
      {"high margin F10", TestLoop("\"3\" Enter") + "F10 Esc", 100000, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Road run(c.keys);
    const DesignRecord& r = run.program.record;
    if (c.KO != 0) {
      EXPECT_EQ(r.KO, c.KO);
    }
    if (c.KA != 0) {
      EXPECT_EQ(r.KA, c.KA);
    }
    // After an adjustment the margin is 20 dB, to the last digit a float
    // holds, and the warning does not come again.
    EXPECT_GE(r.gain_margin_lo, c.KO == 0 ? 20.0f : 0.0f);
    EXPECT_LT(r.gain_margin_lo, c.KO == 0 ? 20.0001f : 100.0f);
    if (c.KA == 0) {
      EXPECT_GE(r.gain_margin_hi, 20.0f);
      EXPECT_LT(r.gain_margin_hi, 20.0001f);
    }
    EXPECT_EQ(run.Row(6, 20, 23) == "R1 =", c.on_components) << run.Row(6, 1, 80);
  }
}

TEST(DesignChain, ComponentScreenKeys) {
  // R: the synthesis and the R2 selection again, with the same T1 and T2.
  Road reselect(TestLoop() + "Esc \"r\"");
  EXPECT_EQ(reselect.Row(14, 20, 54), "Select standard value for R2 (Ohms)");
  EXPECT_EQ(reselect.Row(9, 30, 50), "T2 =    4.6315E-05  S");
  // S: three standard values, then the analysis of those parts.
  Road standard(TestLoop() + "Esc \"s\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter");
  EXPECT_EQ(standard.program.record.R1, 15000);
  EXPECT_EQ(standard.program.record.C1, 0.047e-6f);
  EXPECT_FLOAT_EQ(standard.program.record.BW, 9709.66f);
  // Keys the screen does not know change nothing.
  std::string many = TestLoop() + "Esc ";
  for (int i = 0; i < 2000; ++i) many += "\"x\" F4 Up ";
  Road unknown(many);
  EXPECT_EQ(unknown.Row(6, 20, 39), "R1 = 14481.910  Ohms");
}

TEST(DesignChain, FaultsEndOnTheErrorScreenWithTheRecordAsItStood) {
  const struct {
    const char* name;
    std::string keys;
    const char* error_line;
  } cases[] = {
      // A passive loop with so little gain that T2 = 2*DF/WN - 1/K is
      // negative: the high margin's logarithm fails.
      {"negative T2",
       "F1 \"2\" F1 Enter F1 Enter \"1000\" Enter F1 Enter Enter \"0.001\" Enter F1 Enter F1 Enter",
       "Error #  5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Road run(c.keys);
    ASSERT_FALSE(run.backend.error_rows.empty());
    EXPECT_EQ(run.backend.error_rows.front().substr(0, std::string(c.error_line).size()),
              c.error_line);
  }
  Road negative(cases[0].keys);
  EXPECT_LT(negative.program.record.T2, 0);
  EXPECT_EQ(negative.program.record.KA, 0.001f);
}

TEST(StandardValues, EscInAnyFieldKeepsTheComponentsAndShowsTheScreenAgain) {
  Road before(TestLoop() + "Esc");
  const DesignRecord& r0 = before.program.record;
  const struct {
    const char* field;
    std::string keys;
  } cases[] = {
      {"R1", "Esc"},
      {"C1", "\"22000\" Enter Esc"},
      {"R2", "\"22000\" Enter \"0.1E-6\" Enter Esc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Road run(TestLoop() + "Esc \"s\" " + c.keys);
    EXPECT_TRUE(run.backend.error_rows.empty());
    const DesignRecord& r = run.program.record;
    EXPECT_EQ(r.R1, r0.R1);
    EXPECT_EQ(r.C1, r0.C1);
    EXPECT_EQ(r.R2, r0.R2);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(run.Row(row, 1, 80), before.Row(row, 1, 80)) << "row " << row;
    }
  }
  // The screen takes its keys again: S and three values, then the plot.
  Road again(TestLoop() + "Esc \"s\" Esc \"s\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter");
  EXPECT_EQ(again.program.record.R1, 15000);
  EXPECT_FLOAT_EQ(again.program.record.BW, 9709.66f);
}

TEST(NewDesignEntry, RestartAndEscLeaveTheValuesTyped) {
  // R in the FR field asks BW again; Esc in KD leaves for the title
  // without the detector pop-up.
  Road restart(
      "F1 \"1\" \"250\" Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter "
      "\"r\"");
  EXPECT_EQ(restart.program.record.BW, 250);
  EXPECT_EQ(restart.program.record.N, 400);
  EXPECT_EQ(restart.Row(8, 12, 53), "Enter 3dB BandWidth Desired    (BW) HZ    ");
  EXPECT_EQ(restart.Row(9, 12, 20), "         ");
  Road esc("F1 \"1\" \"250\" Enter F1 Enter F1 Enter Esc");
  EXPECT_EQ(esc.program.record.BW, 250);
  EXPECT_EQ(esc.program.record.detector_type, 0);
  EXPECT_TRUE(esc.program.video.InGraphicsMode());
}

// The standard parts with the test gains, analysed and on the results page.
const std::string kOldDesignResults =
    "F2 \"m\" \"1\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter "
    "\"0.796\" Enter Enter \"10\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter Enter ";

TEST(ChangeValues, LettersAThroughCKeepTheComponentsTheOthersRecalculate) {
  const struct {
    const char* keys;
    bool recalculated;
  } cases[] = {
      {"\"a\" \"22000\" Enter", false}, {"\"b\" \"1E-7\" Enter", false},
      {"\"c\" \"2200\" Enter", false},  {"\"d\" \"12\" Enter", true},
      {"\"f\" \"0.9\" Enter", true},    {"\"g\" \"420\" Enter", true},
      {"\"j\" \"0.8\" Enter", true},    {"\"k\" \"9000\" Enter", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Road before(kOldDesignResults + "F3");
    Road after(kOldDesignResults + "F3 " + c.keys);
    const DesignRecord& r0 = before.program.record;
    const DesignRecord& r1 = after.program.record;
    EXPECT_EQ(r1.T1 != r0.T1 || r1.T2 != r0.T2, c.recalculated);
    if (c.recalculated) {
      EXPECT_EQ(r1.R2, r0.R2);
      EXPECT_NE(r1.R1, r0.R1);
    }
  }
}

TEST(ChangeValues, ZeroKeepsTheOldValueAndEscCopiesTheBandwidth) {
  // Esc in a field that returns nothing (the mode an R2 selection leaves)
  // keeps the value; Esc on the page takes the edited bandwidth as BW.
  Road kept(TestLoop() + "Esc Enter Enter F3 \"j\" Esc \"k\" \"8000\" Enter Esc");
  EXPECT_FLOAT_EQ(kept.program.record.DF, 0.707f);
  EXPECT_EQ(kept.program.record.BW, 8000);
  EXPECT_EQ(kept.Row(6, 20, 23), "R1 =");
}

TEST(ChangeValues, EscInAFieldKeepsTheValueOnTheScreenWhateverTheRoad) {
  const struct {
    const char* road;
    std::string keys;
  } roads[] = {
      {"old design", kOldDesignResults + "F3 "},
      {"new design", TestLoop() + "Esc Enter Enter F3 "},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    Road before(road.keys);
    for (const char* letter : {"\"a\"", "\"c\"", "\"e\"", "\"k\""}) {
      SCOPED_TRACE(letter);
      Road run(road.keys + letter + " \"7\" Esc");
      EXPECT_EQ(run.Row(6, 23, 56), " Enter Parameter you want changed ");
      const DesignRecord& r0 = before.program.record;
      const DesignRecord& r = run.program.record;
      EXPECT_EQ(r.R1, r0.R1);
      EXPECT_EQ(r.R2, r0.R2);
      EXPECT_EQ(r.KV, r0.KV);
      EXPECT_EQ(r.F3, r0.F3);
      // The design can still be changed and plotted.
      Road on(road.keys + letter + " Esc \"d\" \"12\" Enter");
      EXPECT_EQ(on.program.record.KA, 12);
    }
  }
}

TEST(ChangeValues, EachLettersFieldOffersItsOwnTestValueAndHelpPage) {
  const std::string page = TestLoop() + "Esc Enter Enter F3 ";
  // Each value first changed to one that raises no warning, then F1.
  const struct {
    const char* letter;
    const char* other;
    float DesignRecord::*value;
    float test_value;
  } cases[] = {
      {"a", "7", &DesignRecord::R1, 15000},
      {"b", "7", &DesignRecord::C1, 4.7e-8f},
      {"c", "7", &DesignRecord::R2, 1000},
      {"d", "12", &DesignRecord::KA, 10},
      {"e", "6000000", &DesignRecord::KV, KVFromTyped(5000000)},
      {"g", "300", &DesignRecord::N, 400},
      {"i", "200000", &DesignRecord::KO, 100000},
      {"k", "9000", &DesignRecord::F3, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string letter = std::string("\"") + c.letter + "\" ";
    Road run(page + letter + "\"" + c.other + "\" Enter " + letter + "F1 Enter");
    EXPECT_EQ(run.program.record.*c.value, c.test_value);
  }
  // H: the standard values page for a component, the quantity's own page
  // for the others.
  Road component(page + "\"b\" \"h\"");
  EXPECT_EQ(component.Row(17, 12, 33), "Use Standard Resistor,");
  Road gain(page + "\"d\" \"h\"");
  EXPECT_EQ(gain.Row(17, 12, 40), "Add any required Gain between");
}

TEST(ChangeValues, ABandwidthTypedBeforeTheWarningsIsKept) {
  // BW 100000 Hz warns of both margins; Enter, Enter leads to the R2
  // selection, whose Esc comes back here with the bandwidth typed.
  Road run(TestLoop() + "Esc Enter Enter F3 \"k\" \"100000\" Enter Enter Enter Esc");
  EXPECT_EQ(run.Row(6, 23, 56), " Enter Parameter you want changed ");
  const DesignRecord& r = run.program.record;
  EXPECT_EQ(r.F3, 100000);
  EXPECT_EQ(run.Row(13, 43, 65), "(K) BW        0.100 MHZ");
  // The recalculation ends with the components of that bandwidth.
  EXPECT_EQ(r.R2, 1000);
  EXPECT_FLOAT_EQ(r.C1, r.T2 / r.R2);
  EXPECT_FLOAT_EQ(r.R1, r.T1 / r.C1);
  EXPECT_LT(r.C1, 1e-8f);
  // Leaving the page takes it as the wanted bandwidth.
  Road left(TestLoop() + "Esc Enter Enter F3 \"k\" \"100000\" Enter Enter Enter Esc Esc");
  EXPECT_EQ(left.program.record.BW, 100000);
}

TEST(ChangeValues, AVisitLeftByAWarningRecalculatesAgainOnTheNextEntry) {
  // DF 0.2 leaves the high margin under 20 dB: Enter leads to the R2
  // selection and the plot. Entering the page again repeats the
  // recalculation for J, which warns again over the page.
  Road road(kOldDesignResults + "F3 \"j\" \"0.2\" Enter Enter \"1000\" Enter Enter Enter F3");
  EXPECT_EQ(road.Row(10, 29, 49), "Gain Margin HI < 20dB");
  EXPECT_EQ(road.program.last_change_key, 'J');
  EXPECT_FLOAT_EQ(road.program.record.DF, 0.2f);
}

// Going round the chain's screens (the component screen, R: the synthesis
// and the R2 selection, Esc: the change-values screen, Esc: the component
// screen again) and holding keys on an open warning window keep nothing: the
// live heap after the last round is that after round 500, give or take the
// allocator's caches.
TEST(DesignChain, RoundsOfTheChainAndKeysOnAWarningKeepNothing) {
  const struct {
    const char* name;
    std::string road;
    std::string round;
  } cases[] = {
      {"chain", TestLoop() + "Esc", "\"r\" Esc Esc F4 \"x\""},
      {"warning", TestLoop("F1 Enter", "\"10000\" Enter"), "Esc \"x\" F1 F4 Up \"7\""},
      {"detector", "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter", "Esc \"7\" \"0\" F1 Down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RoundsBackend backend(c.road, c.round, 2000);
    Program program(backend, Options{});
    EXPECT_EQ(RunScreens(program, Screen::Restart), 0);
    EXPECT_GT(backend.at_first, 0u);
    EXPECT_LE(backend.at_last, backend.at_first + 4096);
  }
}

}  // namespace
}  // namespace morva
