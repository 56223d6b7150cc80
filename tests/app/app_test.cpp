/*
 * Tests the delay, the error screen and its messages, the two opening menus, and the reading of
 * the configuration files at start-up and restart. The screen tests set up a program on a fake
 * backend, queue any keys beforehand, call the screen directly and check which screen it names
 * next. Waiting is checked through the backend's total of paused seconds. The start-up tests write
 * their files into a temporary current directory, because the program looks for them by bare name.
 */
#include <gtest/gtest.h>

#include "files/config_files.h"

#include "app/dispatcher.h"
#include "app/error_screen.h"
#include "app/loop_type_menu.h"
#include "app/selection_method_menu.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "platform/run_error.h"
#include "program/delay.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::Fixture;

using testing::RowText;

// A day has 86400 seconds, so 86399 plus 2 and 86399.9 plus 1 carry the wait past midnight, where
// a time-of-day clock starts again from 0. The time paused must still equal the time asked for,
// and a request of 0 must not pause.
TEST(Delay, WaitsTheRequestedTime) {
  const struct {
    double start;
    float seconds;
  } cases[] = {{100, 2}, {86399, 2}, {86399.9, 1}, {0, 0}};
  for (const auto& c : cases) {
    FakeBackend b;
    b.clock = c.start;
    Delay(b, c.seconds);
    EXPECT_NEAR(b.paused, c.seconds, 1e-9) << "start " << c.start;
  }
}

// Code 11 is not one of the file dialogue codes, so the screen must pass over x, y and z and leave
// at Enter. The empty key queue shows that Enter was really taken, and R1 that the record outlives
// an error.
TEST(ErrorScreen, CodeWithMessageWaitsForEnterThenTitle) {
  Fixture f;
  f.program.record.R1 = 15000;
  f.program.error_code = 11;
  f.backend.Type("xyz");
  f.backend.Keys({key::kEnter});
  EXPECT_EQ(ErrorScreen(f.program), Screen::Title);
  EXPECT_EQ(f.program.record.R1, 15000);
  EXPECT_EQ(f.backend.KeysLeft(), 0u);
}

// No keys are queued, since these codes go on by themselves. Codes 52 and 64 return to the
// dialogue held in error_screen, so both are tried from the load and the save dialogue.
TEST(ErrorScreen, FileDialogueCodesGoBackAfterTwoSeconds) {
  const struct {
    int code;
    Screen dialogue;
    Screen next;
  } cases[] = {
      {52, Screen::LoadDesignFile, Screen::LoadDesignFile},
      {52, Screen::SaveDesignFile, Screen::SaveDesignFile},
      {64, Screen::SaveDesignFile, Screen::SaveDesignFile},
      {64, Screen::LoadDesignFile, Screen::LoadDesignFile},
      {53, Screen::LoadDesignFile, Screen::LoadDesignFile},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.program.error_code = c.code;
    f.program.error_screen = c.dialogue;
    EXPECT_EQ(ErrorScreen(f.program), c.next) << "code " << c.code;
    EXPECT_NEAR(f.backend.paused, 2.0, 1e-9) << "code " << c.code;
  }
}

// The spaces are part of what is tested: each message is padded to 36 characters, which centres
// it. The last three codes have no message and must give an empty text.
TEST(ErrorMessages, EveryCodeOfTheTable) {
  const std::pair<int, const char*> cases[] = {
      {1, "    Device Name or Type Missing     "},
      {2, "Incorrect Data Entry or Missing Data"},
      {5, "       Illegal Function Call        "},
      {6, "              Overflow              "},
      {7, "           Out of Memory            "},
      {9, "       Subscript out of Range       "},
      {11, "          Division by Zero          "},
      {14, "        Out of String Space         "},
      {40, "         Variable Required          "},
      {52, "         No Name Specified          "},
      {53, "          File not Found            "},
      {64, "         No Name Specified          "},
      {75, "       Path/File Access Error       "},
      {76, "          Path not Found            "},
      {62, ""},
      {25, ""},
      {0, ""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ErrorMessage(code), text) << "code " << code;
}

// The loop type starts at 7, which neither digit stores, so the Esc case can show that it was left
// alone. The x and F1 queued first must be ignored.
TEST(Menus, LoopTypeKeys) {
  const struct {
    KeyCode key;
    Screen next;
    float loop;
  } cases[] = {{'1', Screen::NewDesignEntry, 0},
               {'2', Screen::NewDesignEntry, 1},
               {key::kEsc, Screen::Title, 7}};
  for (const auto& c : cases) {
    Fixture f;
    f.program.record.loop_type = 7;
    f.backend.Keys({'x', key::kF1, c.key});
    EXPECT_EQ(LoopTypeMenu(f.program), c.next);
    EXPECT_EQ(f.program.record.loop_type, c.loop);
  }
}

// Esc leads to Restart here, not to the title as in the loop type menu.
TEST(Menus, SelectionMethodTakesBothCases) {
  const std::pair<KeyCode, Screen> cases[] = {{'m', Screen::OldDesignEntry},
                                              {'M', Screen::OldDesignEntry},
                                              {'s', Screen::LoadDesignFile},
                                              {'S', Screen::LoadDesignFile},
                                              {key::kEsc, Screen::Restart}};
  for (const auto& [k, next] : cases) {
    Fixture f;
    f.backend.Keys({'q', k});
    EXPECT_EQ(SelectionMethodMenu(f.program), next) << "key " << k;
  }
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// Runs a test in a fresh current directory, and goes back afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void Write(const char* name, const char* text) const { dir_.Write(name, text); }

 private:
  // Members are built in the order declared and destroyed in reverse, so the directory exists
  // before the test enters it and is left before it goes. Keep dir_ above inside_.
  const testing::TempDir dir_{"morva-app"};
  const testing::InDirectory inside_{dir_.path()};
};

TEST_F(InTempDir, StartUpReadsBothFilesAndRestartReadsThemAgain) {
  Write("DISPLAY.CFG", "0,1,2,1.5,1,0,0,1,639,349\n");
  Write("MORVA.CFG", "1\n7\n0\n");
  Fixture f;
  StartUp(f.program);
  EXPECT_EQ(f.program.dump.PrinterPort, 1);
  EXPECT_EQ(f.program.dump.XScale, 1.5f);
  EXPECT_EQ(f.program.config.grid_colour, 7);

  // The first version had one number a line and this one has commas, so both separators must be
  // read. R1 is set to show that a restart also clears the record.
  Write("MORVA.CFG", "2, 14, 1\n");
  f.program.record.R1 = 15000;
  EXPECT_EQ(RunScreen(f.program, Screen::Restart), Screen::Title);
  EXPECT_EQ(f.program.config.plot_background, 2);
  EXPECT_EQ(f.program.config.grid_colour, 14);
  EXPECT_EQ(f.program.config.closed_loop_scaling, 1);
  EXPECT_EQ(f.program.record.R1, 0);
}

TEST_F(InTempDir, MissingOrShortFilesLeaveDefaultsAndTheConstants) {
  // One value of the three: a file cut short must give the same configuration as a missing one.
  // DISPLAY.CFG is not written at all.
  Write("MORVA.CFG", "3\n");
  Fixture f;
  StartUp(f.program);
  // The expected defaults come from the readers themselves, given a name that does not exist, so
  // this test need not repeat their values.
  Fixture defaults;
  ReadDisplayConfig(defaults.program.dump, "no such file");
  ReadProgramConfig(defaults.program.config, "no such file");
  EXPECT_EQ(f.program.config, defaults.program.config);
  EXPECT_EQ(f.program.dump.PrinterKind, defaults.program.dump.PrinterKind);
  EXPECT_EQ(f.program.dump.ScreenMaxX, defaults.program.dump.ScreenMaxX);
  EXPECT_EQ(f.program.plot.magnitude_range, 120);
  EXPECT_EQ(f.program.plot.vertical_offset, 161);
  EXPECT_EQ(f.program.directory_mask, "*.MRV");
}

}  // namespace
}  // namespace morva
