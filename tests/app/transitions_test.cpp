// Where each screen goes on each key it takes, and on one it ignores: a
// transition matrix of the whole program, read through the dispatcher's own
// table. Each row plays a road of keys from start-up to a screen, then the
// row's keys in that screen, and names where the screen went: the screen it
// named next (returned or by GoTo), "Error" for a failure, "ends" when the
// program ended there, or "stays" when the screen still asked for a key.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "files/design_file.h"
#include "platform/run_error.h"
#include "platform/script/script.h"
#include "support/design_fixture.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

// The status a session ends with when its keys are used up while a screen
// asks for another.
constexpr int kKeysUsedUp = 97;

// Plays keys and notes each run of a screen: which screen, how many keys
// were read before it began and when it ended, and where it went.
class TracingBackend : public testing::FakeBackend {
 public:
  struct Run {
    Screen screen;
    std::size_t keys_before;
    std::size_t keys_after = 0;
    std::string went;
  };

  explicit TracingBackend(const std::string& keys) { Keys(testing::ScriptKeys(keys)); }
  KeyCode PollKey() override {
    if (KeysLeft() == 0) throw EndProgram{kKeysUsedUp};
    ++keys_read;
    return FakeBackend::PollKey();
  }

  std::size_t keys_read = 0;
  std::vector<Run> runs;
};

Screen RunTraced(Program& program, Screen screen) {
  auto& backend = static_cast<TracingBackend&>(*program.backend);
  const std::size_t run = backend.runs.size();
  backend.runs.push_back({screen, backend.keys_read, 0, ""});
  std::string& went = backend.runs[run].went;
  struct Ended {
    TracingBackend& backend;
    std::size_t run;
    ~Ended() { backend.runs[run].keys_after = backend.keys_read; }
  } ended{backend, run};
  try {
    const Screen next = RunScreen(program, screen);
    went = ScreenName(next);
    return next;
  } catch (const GoTo& go) {
    went = ScreenName(go.next);
    throw;
  } catch (const RunError&) {
    went = ScreenName(Screen::Error);
    throw;
  } catch (const EndProgram& end) {
    went = end.status == kKeysUsedUp ? "stays" : "ends";
    throw;
  }
}

// Roads to the screens of a design: the test values of an active loop, on
// to the R2 selection; the default R2 and the component screen; the Bode
// plot; the results page with the option menu; the change-values screen.
const std::string kNewDesign =
    "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter F1 Enter";
const std::string kComponents = kNewDesign + " Esc";
const std::string kBode = kComponents + " Enter";
const std::string kOptions = kBode + " Enter";
const std::string kChange = kOptions + " F3";
// The same loop with an op-amp gain of 10000, whose low gain margin raises
// a warning in the design chain; and with a gain KA of 3, whose high gain
// margin (at 18.8 dB) does.
const std::string kLowMargin =
    "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter \"10000\" Enter F1 Enter F1 Enter";
const std::string kHighMargin =
    "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter \"3\" Enter F1 Enter F1 Enter F1 Enter";
// The entry of the whole new design after the loop type, and of an old
// design after the selection method.
const std::string kNewEntry =
    "F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter F1 Enter";
const std::string kOldEntry =
    "\"1\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter \"0.796\" Enter "
    "Enter \"10\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter";

// A printer that is not there: a file in a folder that does not exist.
const std::string kNoPrinter = "no-such-folder/LPT1.PRN";

struct Transition {
  Screen from;
  std::string road;  // keys from start-up to the screen
  std::string keys;  // keys in the screen
  std::string to;
  std::string lpt1 = "LPT1.PRN";
};

const Transition kMatrix[] = {
    {Screen::Restart, "F2 Esc", "", "Title"},

    {Screen::Title, "", "F1", "LoopTypeMenu"},
    {Screen::Title, "", "F2", "SelectionMethodMenu"},
    {Screen::Title, "", "F3", "CircuitDescription"},
    {Screen::Title, "", "Esc", "Quit"},
    {Screen::Title, "", "\"x\"", "stays"},

    {Screen::LoopTypeMenu, "F1", "\"1\"", "NewDesignEntry"},
    {Screen::LoopTypeMenu, "F1", "\"2\"", "NewDesignEntry"},
    {Screen::LoopTypeMenu, "F1", "Esc", "Title"},
    {Screen::LoopTypeMenu, "F1", "\"3\"", "stays"},

    {Screen::SelectionMethodMenu, "F2", "\"m\"", "OldDesignEntry"},
    {Screen::SelectionMethodMenu, "F2", "\"M\"", "OldDesignEntry"},
    {Screen::SelectionMethodMenu, "F2", "\"s\"", "LoadDesignFile"},
    {Screen::SelectionMethodMenu, "F2", "\"S\"", "LoadDesignFile"},
    {Screen::SelectionMethodMenu, "F2", "Esc", "Restart"},
    {Screen::SelectionMethodMenu, "F2", "\"x\"", "stays"},

    {Screen::NewDesignEntry, "F1 \"1\"", kNewEntry, "DesignChain"},
    {Screen::NewDesignEntry, "F1 \"2\"",
     "F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter", "DesignChain"},
    {Screen::NewDesignEntry, "F1 \"1\"", "F1", "stays"},
    {Screen::NewDesignEntry, "F1 \"1\"", "\"5\"", "stays"},
    {Screen::NewDesignEntry, "F1 \"1\"", "Enter", "stays"},
    {Screen::NewDesignEntry, "F1 \"1\"", "\"h\"", "stays"},
    {Screen::NewDesignEntry, "F1 \"1\"", "\"r\"", "NewDesignEntry"},
    {Screen::NewDesignEntry, "F1 \"1\"", "F1 Enter \"r\"", "NewDesignEntry"},
    {Screen::NewDesignEntry, "F1 \"1\"", "Esc", "Title"},
    {Screen::NewDesignEntry, "F1 \"1\"", "\"x\"", "stays"},

    {Screen::OldDesignEntry, "F2 \"m\"", kOldEntry, "BodePlot"},
    {Screen::OldDesignEntry, "F2 \"m\"", "\"1\"", "stays"},
    {Screen::OldDesignEntry, "F2 \"m\"", "Esc", "Title"},
    {Screen::OldDesignEntry, "F2 \"m\"", "\"1\" Esc", "Title"},
    {Screen::OldDesignEntry, "F2 \"m\"", "\"1\" F1", "stays"},
    {Screen::OldDesignEntry, "F2 \"m\"", "\"1\" \"r\"", "stays"},
    {Screen::OldDesignEntry, "F2 \"m\"", "\"x\"", "stays"},

    {Screen::LoadDesignFile, "F2 \"s\"", "\"testloop\" Enter", "BodePlot"},
    {Screen::LoadDesignFile, "F2 \"s\"", "Enter", "Title"},
    {Screen::LoadDesignFile, "F2 \"s\"", "\"nosuch\" Enter", "Error"},
    {Screen::LoadDesignFile, "F2 \"s\"", "\"a*\" Enter", "Error"},
    {Screen::LoadDesignFile, "F2 \"s\"", "\"t\"", "stays"},
    {Screen::LoadDesignFile, "F2 \"s\"", "F1", "stays"},

    // A missing file and a bad name go back to the dialogue they came from
    // without a key; other failures wait for Enter and go to the title.
    {Screen::Error, "F2 \"s\" \"nosuch\" Enter", "", "LoadDesignFile"},
    {Screen::Error, "F2 \"s\" \"a*\" Enter", "", "LoadDesignFile"},
    {Screen::Error, kOptions + " F5 \"a*\" Enter", "", "SaveDesignFile"},
    {Screen::Error, "F2 \"s\" \"empty\" Enter", "Enter", "Title"},
    {Screen::Error, "F2 \"s\" \"empty\" Enter", "\"x\"", "stays"},
    // A failed print goes back to where it was asked.
    {Screen::Error, kBode + " Shift+F1", "Enter", "PlotAsItWas", kNoPrinter},
    {Screen::Error, kBode + " Tab Shift+F1", "Enter", "PlotAsItWas", kNoPrinter},
    {Screen::Error, kOptions + " Shift+F1", "Enter", "Results", kNoPrinter},
    {Screen::Error, kOptions + " Shift+F1", "\"x\"", "stays", kNoPrinter},

    {Screen::SaveDesignFile, kOptions + " F5 \"a*\" Enter", "\"saved\" Enter", "Results"},
    {Screen::SaveDesignFile, kOptions + " F5 \"a*\" Enter", "Enter", "Results"},
    {Screen::SaveDesignFile, kOptions + " F5 \"a*\" Enter", "\"a*\" Enter", "Error"},
    {Screen::SaveDesignFile, kOptions + " F5 \"a*\" Enter", "F1", "stays"},

    {Screen::DesignChain, kNewDesign, "", "SelectR2"},
    {Screen::DesignChain, kLowMargin, "Enter", "SelectR2"},
    {Screen::DesignChain, kLowMargin, "F10", "DesignChain"},
    {Screen::DesignChain, kHighMargin, "Enter", "SelectR2ThenPlot"},
    {Screen::DesignChain, kHighMargin, "F10", "DesignChain"},
    {Screen::DesignChain, kLowMargin, "\"x\"", "stays"},

    {Screen::SelectR2, kNewDesign, "Esc", "ShowComponents"},
    {Screen::SelectR2, kNewDesign, "F1 Enter", "ShowComponents"},
    {Screen::SelectR2, kNewDesign, "\"2200\" Enter", "ShowComponents"},
    {Screen::SelectR2, kNewDesign, "Enter", "stays"},
    {Screen::SelectR2, kNewDesign, "\"h\"", "stays"},
    {Screen::SelectR2, kNewDesign, "\"x\"", "stays"},
    {Screen::SelectR2, kComponents + " \"r\"", "Esc", "ChangeValues"},

    {Screen::SelectR2ThenPlot, kHighMargin + " Enter", "Esc", "BodePlot"},
    {Screen::SelectR2ThenPlot, kHighMargin + " Enter", "F1 Enter", "BodePlot"},
    {Screen::SelectR2ThenPlot, kHighMargin + " Enter", "\"2200\" Enter", "BodePlot"},
    {Screen::SelectR2ThenPlot, kHighMargin + " Enter", "\"x\"", "stays"},
    {Screen::SelectR2ThenPlot, kChange + " \"d\" \"3\" Enter Enter", "Esc", "ChangeValues"},

    {Screen::ShowComponents, kComponents, "Enter", "BodePlot"},
    {Screen::ShowComponents, kComponents, "\"r\"", "DesignChain"},
    {Screen::ShowComponents, kComponents, "\"s\"", "stays"},
    {Screen::ShowComponents, kComponents, "\"s\" F1 Enter \"0.047E-6\" Enter F1 Enter", "BodePlot"},
    {Screen::ShowComponents, kComponents, "\"h\"", "stays"},
    {Screen::ShowComponents, kComponents, "\"x\"", "stays"},

    {Screen::BodePlot, kBode, "Enter", "Results"},
    {Screen::BodePlot, kBode, "Up Down PgUp PgDn Left Right", "stays"},
    {Screen::BodePlot, kBode, "Tab", "stays"},
    {Screen::BodePlot, kBode, "Shift+F1", "stays"},
    {Screen::BodePlot, kBode, "Shift+F1", "Error", kNoPrinter},
    {Screen::BodePlot, kBode, "Tab Left Shift+F1", "Error", kNoPrinter},
    {Screen::BodePlot, kBode, "\"x\"", "stays"},
    {Screen::BodePlot, kBode, "\"a\"", "stays"},
    {Screen::BodePlot, kBode, "Tab \"a\"", "Acquisition"},
    {Screen::BodePlot, kBode, "Tab \"A\"", "Acquisition"},

    {Screen::Acquisition, kBode + " Tab \"a\"", "Tab", "StepResponse"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "Enter", "Results"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "Up Down PgUp PgDn", "stays"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "\"o\" \"1000\" Enter", "stays"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "\"o\" Esc", "stays"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "Shift+F1", "stays"},
    {Screen::Acquisition, kBode + " Tab \"a\"", "\"x\"", "stays"},
    {Screen::Acquisition, kOptions + " \"a\"", "Enter", "Results"},

    {Screen::StepResponse, kBode + " Tab \"a\" Tab", "Enter", "Results"},
    {Screen::StepResponse, kBode + " Tab \"a\" Tab", "\"a\"", "Acquisition"},
    {Screen::StepResponse, kBode + " Tab \"a\" Tab", "Tab \"a\"", "stays"},
    {Screen::StepResponse, kBode + " Tab \"a\" Tab", "\"x\"", "stays"},
    // The pull-in warning of a drawing, answered, leads to the values.
    {Screen::BodePlot,
     "F2 \"m\" \"1\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter "
     "\"0.796\" Enter Enter \"0.001\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter",
     "Enter Enter", "ChangeValues"},

    {Screen::PlotAsItWas, kBode + " Shift+F1 Enter", "Enter", "Results", kNoPrinter},
    {Screen::PlotAsItWas, kBode + " Tab Shift+F1 Enter", "Tab Up Tab", "stays", kNoPrinter},
    {Screen::PlotAsItWas, kBode + " Shift+F1 Enter", "Shift+F1", "Error", kNoPrinter},
    {Screen::PlotAsItWas, kBode + " Shift+F1 Enter", "\"x\"", "stays", kNoPrinter},

    {Screen::Results, kBode + " Enter", "", "OptionMenu"},

    {Screen::OptionMenu, kOptions, "F2", "Restart"},
    {Screen::OptionMenu, kOptions, "F3", "ChangeValues"},
    {Screen::OptionMenu, kOptions, "F4", "BodePlot"},
    {Screen::OptionMenu, kOptions, "F5", "stays"},
    {Screen::OptionMenu, kOptions, "F5 Enter", "Results"},
    {Screen::OptionMenu, kOptions, "F5 \"saved\" Enter", "stays"},
    {Screen::OptionMenu, kOptions, "F5 \"a*\" Enter", "Error"},
    {Screen::OptionMenu, kOptions, "Shift+F1", "stays"},
    {Screen::OptionMenu, kOptions, "Shift+F1", "Error", kNoPrinter},
    {Screen::OptionMenu, kOptions, "\"h\"", "stays"},
    {Screen::OptionMenu, kOptions, "\"q\"", "ends"},
    {Screen::OptionMenu, kOptions, "\"Q\"", "ends"},
    {Screen::OptionMenu, kOptions, "\"x\"", "stays"},
    {Screen::OptionMenu, kOptions, "\"a\"", "Acquisition"},
    {Screen::OptionMenu, kOptions, "\"A\"", "Acquisition"},

    {Screen::ChangeValues, kChange, "Esc", "ShowComponents"},
    {Screen::ChangeValues, kChange, "\"p\"", "BodePlot"},
    {Screen::ChangeValues, kChange, "\"a\"", "stays"},
    {Screen::ChangeValues, kChange, "\"a\" \"22000\" Enter", "stays"},
    {Screen::ChangeValues, kChange, "\"j\" \"0.9\" Enter", "stays"},
    {Screen::ChangeValues, kChange, "\"d\" \"3\" Enter Enter", "SelectR2ThenPlot"},
    {Screen::ChangeValues, kChange, "\"d\" \"3\" Enter F10", "DesignChain"},
    {Screen::ChangeValues, kChange, "\"x\"", "stays"},

    {Screen::CircuitDescription, "F3", "Esc", "Title"},
    {Screen::CircuitDescription, "F3", "Enter", "stays"},
    {Screen::CircuitDescription, "F3", "Enter Enter Esc", "Title"},
    {Screen::CircuitDescription, "F3", "\"x\"", "stays"},
};

std::size_t KeyCount(const std::string& keys) {
  return testing::ScriptKeys(keys).size();
}

TEST(Transitions, EveryScreenOnTheKeysItTakesAndOneItIgnores) {
  const testing::TempDir dir("morva-transitions");
  const testing::InDirectory in(dir.path());
  WriteDesignFile(testing::StandardTestComponents(kActiveLoop, 1), "testloop");
  std::ofstream("EMPTY.MRV").close();

  for (const Transition& t : kMatrix) {
    SCOPED_TRACE(std::string(ScreenName(t.from)) + " after '" + t.road + "' on '" + t.keys +
                 "', LPT1 " + t.lpt1);
    ASSERT_FALSE(ParseScript(t.road + " " + t.keys).error);
    TracingBackend backend(t.road + " " + t.keys);
    Options options;
    options.printers.lpt1 = t.lpt1;
    Program program(backend, options);
    RunScreens(program, Screen::Restart, RunTraced);
    // The first run of the screen that began when the road was used up.
    const std::size_t road = KeyCount(t.road);
    const TracingBackend::Run* run = nullptr;
    for (const TracingBackend::Run& r : backend.runs) {
      if (r.keys_before == road && r.screen == t.from) {
        run = &r;
        break;
      }
    }
    if (!run) {
      std::string ran;
      for (const TracingBackend::Run& r : backend.runs)
        ran += std::string(" ") + ScreenName(r.screen);
      ADD_FAILURE() << "the road leads elsewhere, through" << ran;
      continue;
    }
    EXPECT_EQ(run->went, t.to);
    EXPECT_EQ(run->keys_after, road + KeyCount(t.keys)) << "keys left when the screen went";
  }
}

// The matrix starts from every screen of the dispatcher but Quit, where
// the program ends, and some row goes there.
TEST(Transitions, TheMatrixCoversEveryScreen) {
  std::set<Screen> from;
  std::set<std::string> to;
  for (const Transition& t : kMatrix) {
    from.insert(t.from);
    to.insert(t.to);
  }
  for (const ScreenEntry& entry : ScreenTable()) {
    SCOPED_TRACE(entry.name);
    if (entry.screen == Screen::Quit) {
      EXPECT_TRUE(to.count(entry.name));
    } else {
      EXPECT_TRUE(from.count(entry.screen));
    }
  }
}

// The table holds each screen id once, in order, each with its own name and
// a function, and a value outside the ids names no screen.
TEST(Transitions, TheDispatcherTableNamesEveryScreenOnce) {
  std::set<std::string> names;
  int id = 0;
  for (const ScreenEntry& entry : ScreenTable()) {
    EXPECT_EQ(static_cast<int>(entry.screen), id++);
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(entry.run == nullptr, entry.screen == Screen::Quit) << entry.name;
    EXPECT_STREQ(ScreenName(entry.screen), entry.name);
  }
  EXPECT_EQ(id, static_cast<int>(Screen::Quit) + 1);
  EXPECT_STREQ(ScreenName(static_cast<Screen>(id)), "(no screen)");
}

}  // namespace
}  // namespace morva
