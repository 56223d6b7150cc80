// What the program tells its backend is showing: at every key read, the
// name of the screen, pop-up or field that reads it, so that a page can show
// the keys that work there and nothing else.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatcher.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

// Keeps the name last told, and for each key taken the name it was read
// under.
struct ShownBackend : testing::FakeBackend {
  std::string showing;
  std::vector<std::string> read_under;
  int told = 0;

  void ScreenShown(std::string_view name) override {
    EXPECT_NE(name, showing) << "told twice in a row";
    showing = std::string(name);
    ++told;
  }
  KeyCode PollKey() override {
    const KeyCode k = FakeBackend::PollKey();
    if (k != key::kNone) read_under.push_back(showing);
    return k;
  }
};

struct Step {
  std::string keys;  // in the key script grammar
  std::string under;
};

// Plays the steps from a fresh start and checks the name each key was read
// under.
void Expect(const std::vector<Step>& steps) {
  testing::TempDir dir;
  const testing::InDirectory in(dir.path());
  ShownBackend backend;
  std::vector<std::string> wanted;
  for (const Step& step : steps) {
    const std::vector<KeyCode> keys = testing::ScriptKeys(step.keys);
    backend.Keys(keys);
    wanted.insert(wanted.end(), keys.size(), step.under);
  }
  Options options;
  Program program(backend, options);
  RunScreens(program, Screen::Restart);
  ASSERT_EQ(backend.read_under.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(backend.read_under[i], wanted[i]) << "key " << i;
  }
}

const std::string kNewField = "NumberField F1 H R Esc:menu";

TEST(ScreenShown, TheNewDesignRoadNamesEachScreenPopUpAndField) {
  Expect({
      {"F1", "Title"},
      {"\"1\"", "LoopTypeMenu"},
      {"F1 Enter F1 \"H\"", kNewField},
      {"Enter", "HelpPage"},
      {"Enter F1 Enter F1 Enter", kNewField},
      {"\"1\"", "DetectorMenu"},
      {"F1 Enter F1 Enter F1 Enter F1 Enter", kNewField},
      {"Esc", "NumberField F1 H Esc:back"},
      {"\"S\"", "ShowComponents"},
      {"Esc", "NumberField F1 Esc:back"},
      {"Enter", "ShowComponents"},
      {"Tab", "BodePlot"},
      {"Left", "StepResponse"},
      {"Tab", "BodePlot"},
      {"Enter", "StepResponse"},
      {"\"H\"", "OptionMenu"},
      {"PgDn Enter", "FormulaSheet"},
      {"F5", "OptionMenu"},
      {"Enter", "SaveDesignFile"},
      {"F3", "OptionMenu"},
      {"\"A\"", "ChangeValues"},
      {"Esc", "NumberField F1 H Esc:back"},
      {"\"P\"", "ChangeValues"},
      {"F2", "BodePlot"},
  });
}

TEST(ScreenShown, LeavingAFieldForTheTitleNamesTheTitle) {
  Expect({
      {"F2", "Title"},
      {"\"M\"", "SelectionMethodMenu"},
      {"\"2\"", "LoopTypeMenu"},
      {"Esc", "NumberField H Esc:menu"},
      {"F3", "Title"},
      {"Esc", "CircuitDescription"},
      {"F2", "Title"},
      {"\"S\"", "SelectionMethodMenu"},
  });
}

}  // namespace
}  // namespace morva
