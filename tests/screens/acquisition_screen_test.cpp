// The acquisition screen's road and its hint in the title: "A" from the
// step response and from the option menu, the title naming the key while
// those screens show and not elsewhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "platform/script/script.h"
#include "screens/acquisition_screen.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

// Notes, for each key read, the hint the title showed while the program
// waited for it.
class HintBackend : public testing::FakeBackend {
 public:
  void ShowKeyHint(const std::string& text) override { hint_ = text; }
  KeyCode PollKey() override {
    if (KeysLeft() > 0) hints.push_back(hint_);
    return FakeBackend::PollKey();
  }
  std::vector<std::string> hints;

 private:
  std::string hint_;
};

const std::string kToBode =
    "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter F1 Enter Esc "
    "Enter";

TEST(AcquisitionScreen, TheTitleNamesItsKeyOnTheStepResponseAndTheOptionMenu) {
  struct Case {
    std::string road;  // keys from start-up
    std::string keys;  // then these, each with the hint it was read under
    std::vector<std::string> hints;
  };
  const std::string a = kAcquisitionHint;
  const Case cases[] = {
      // Bode plot, step response, Bode plot again, results with the menu.
      {kToBode, "Tab Tab Tab Enter F3", {"", a, "", a, a}},
      // The acquisition screen from the step response and back to it.
      {kToBode, "Tab \"a\" Up Tab \"x\"", {"", a, "", "", a}},
      // From the option menu, then Enter back to the results and the menu.
      {kToBode + " Enter", "\"a\" Enter \"h\"", {a, "", a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HintBackend backend;
    backend.Keys(testing::ScriptKeys(c.road + " " + c.keys));
    Program program(backend, Options{});
    RunScreens(program, Screen::Restart);
    const std::size_t road = testing::ScriptKeys(c.road).size();
    ASSERT_EQ(backend.hints.size(), road + c.hints.size());
    const std::vector<std::string> got(backend.hints.begin() + static_cast<long>(road),
                                       backend.hints.end());
    EXPECT_EQ(got, c.hints);
  }
}

// The screen's run starts at 0.8*FP and phase 0 for the design of the last
// Bode drawing, over a round length of time.
TEST(AcquisitionScreen, StartsFromEightTenthsOfThePullInRange) {
  testing::FakeBackend backend;
  backend.Keys(testing::ScriptKeys(kToBode + " Tab \"a\""));
  Program program(backend, Options{});
  RunScreens(program, Screen::Restart);
  EXPECT_FLOAT_EQ(static_cast<float>(StartingOffset(program.record)), 0.8f * program.record.FP);
  const double duration = ScreenDuration(program.record, StartingOffset(program.record));
  EXPECT_GE(duration, DefaultAcquisitionDuration(program.record, StartingOffset(program.record)));
  EXPECT_LE(duration,
            2.0 * DefaultAcquisitionDuration(program.record, StartingOffset(program.record)));
}

}  // namespace
}  // namespace morva
