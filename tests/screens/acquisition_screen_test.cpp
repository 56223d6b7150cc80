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

std::string RowText(const Video& video, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    const std::uint8_t ch = video.Graphics().CellAt(row, column).ch;
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text;
}

// An offset typed that no run can make (1E30 Hz, or 1E13 Hz over the
// screen's second: beyond a trillion beat cycles) is refused with the bell: the
// screen stays as it was, with its offset, instead of going to the error
// screen and on to the title.
TEST(AcquisitionScreen, AnOffsetNoRunCanMakeIsRefusedWithTheBell) {
  const std::string to_screen = kToBode + " Tab \"a\"";
  testing::FakeBackend before;
  before.Keys(testing::ScriptKeys(to_screen));
  Program shown(before, Options{});
  RunScreens(shown, Screen::Restart);

  for (const std::string typed : {"\"o\" \"1E30\" Enter", "\"o\" \"1E13\" Enter"}) {
    SCOPED_TRACE(typed);
    testing::FakeBackend backend;
    backend.Keys(testing::ScriptKeys(to_screen + " " + typed));
    Program program(backend, Options{});
    RunScreens(program, Screen::Restart);
    EXPECT_EQ(backend.bells, 1);
    ASSERT_TRUE(program.video.InGraphicsMode());
    EXPECT_EQ(RowText(program.video, 2), RowText(shown.video, 2));
    EXPECT_EQ(RowText(program.video, 4), RowText(shown.video, 4));
    EXPECT_EQ(RowText(program.video, 6), RowText(shown.video, 6));
    EXPECT_EQ(program.video.Graphics().Pixels(), shown.video.Graphics().Pixels());
  }
}

// A run that its budget of steps stops, and a limit search that its budget
// stops, say so on the screen and show only what they found.
TEST(AcquisitionScreen, RunsAndSearchesCutShortSaySo) {
  testing::FakeBackend backend;
  backend.Keys(testing::ScriptKeys(kToBode + " Tab \"a\""));
  Program program(backend, Options{});
  RunScreens(program, Screen::Restart);
  AcquisitionView view;
  view.settings.offset_hz = StartingOffset(program.record);
  view.settings.duration_s = ScreenDuration(program.record, view.settings.offset_hz);
  view.settings.most_steps = 100;
  view.result = SimulateAcquisition(program.record, view.settings);
  ASSERT_FALSE(view.result.finished);
  AcquisitionLimits limits;
  limits.lock_in_limit_hz = 14575.195f;
  limits.complete = false;
  view.limits = limits;
  DrawAcquisition(program, view);
  EXPECT_NE(RowText(program.video, 6).find("RUN STOPPED: TOO LONG"), std::string::npos)
      << RowText(program.video, 6);
  EXPECT_NE(RowText(program.video, 15).find("SEARCH STOPPED: TOO LONG"), std::string::npos);
  EXPECT_NE(RowText(program.video, 16).find("Lock-in=   14575.200  HZ"), std::string::npos)
      << RowText(program.video, 16);
  EXPECT_NE(RowText(program.video, 17).find("Worst  =   NOT FOUND"), std::string::npos);
  EXPECT_NE(RowText(program.video, 18).find("Pull-in=   NOT FOUND"), std::string::npos);
}

}  // namespace
}  // namespace morva
