// The dispatcher's contract: what unwinds to it (GoTo, RunError, memory
// running out, EndProgram), where the error screen goes on, and a stack and
// heap that do not grow from screen to screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "platform/run_error.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"
#include "support/fake_backend.h"
#include "support/rounds_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::Fixture;

// A backend that also keeps what the dispatcher runs: RunLogged notes each
// screen here and runs the stand-in `instead` gives for it, or the real
// screen when it gives none. `on_poll` runs before each key is read and may
// throw, as a failure inside the screen that asks for the key.
struct LoggingBackend : FakeBackend {
  std::vector<Screen> ran;
  std::function<std::optional<Screen>(Program&, Screen)> instead;
  std::function<void()> on_poll;
  std::vector<TextScreen::Page> pages;  // the text page each time one is shown

  void Present(const Video& video) override {
    FakeBackend::Present(video);
    pages.push_back(video.Text().Visible());
  }
  KeyCode PollKey() override {
    if (on_poll) on_poll();
    return FakeBackend::PollKey();
  }
};

// The characters of a row of a text page from one column to another.
std::string PageText(const TextScreen::Page& page, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c)
    s += static_cast<char>(page[(row - 1) * TextScreen::kColumns + c - 1].ch);
  return s;
}

Screen RunLogged(Program& program, Screen screen) {
  auto& log = static_cast<LoggingBackend&>(*program.backend);
  log.ran.push_back(screen);
  if (log.instead) {
    if (const std::optional<Screen> next = log.instead(program, screen)) return *next;
  }
  return RunScreen(program, screen);
}

struct LoggedProgram {
  LoggingBackend backend;
  Program program{backend, Options{}};
};

TEST(Dispatcher, TitleKeysAndMenusComeBackToTheTitle) {
  Fixture f;
  f.program.record.KD = 0.796f;
  f.backend.Keys({key::kF4, 'a', key::kUp, key::kF1, key::kEsc, key::kEsc});
  EXPECT_EQ(RunScreens(f.program, Screen::Title), 0);
  EXPECT_EQ(f.program.record.KD, 0.796f);
  EXPECT_EQ(f.program.video.Mode(), Video::kTextMode);
  EXPECT_EQ(f.backend.KeysLeft(), 0u);
}

TEST(Dispatcher, RestartClearsTheRecord) {
  Fixture f;
  f.program.record.KD = 0.796f;
  f.program.flags.loaded_from_file = 1;
  f.backend.Keys({key::kF2, key::kEsc, key::kEsc});
  EXPECT_EQ(RunScreens(f.program, Screen::Title), 0);
  EXPECT_EQ(f.program.record.KD, 0);
  EXPECT_EQ(f.program.flags.loaded_from_file, 0);
  EXPECT_EQ(f.program.plot.magnitude_range, 120);
}

// A screen that takes R1 in a number field and ends the run: the field's
// own endings leave it through the dispatcher, with the record kept.
TEST(Dispatcher, NumberFieldLeavesItsScreenThroughTheDispatcher) {
  const struct {
    const char* what;
    EscMode esc;
    std::vector<KeyCode> keys;
    std::vector<Screen> ran;  // from the screen with the field on
    float r1;
  } cases[] = {
      {"Esc to the main menu",
       EscMode::EscToMainMenu,
       {'1', '2', key::kEsc},
       {Screen::ChangeValues, Screen::Title},
       15000},
      {"R starts the new design again",
       EscMode::EscToMainMenu,
       {'4', 'r'},
       {Screen::ChangeValues, Screen::NewDesignEntry},
       15000},
      {"Esc that gives no value stays in the screen",
       EscMode::EscReturnsNothing,
       {key::kEsc},
       {Screen::ChangeValues},
       0},
      {"Enter takes the value",
       EscMode::EscToMainMenu,
       {'4', '7', key::kEnter},
       {Screen::ChangeValues},
       47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggedProgram p;
    p.program.record.R1 = 15000;
    p.program.record.KD = 0.796f;
    for (const KeyCode k : c.keys) p.backend.Keys({k});
    p.backend.instead = [&c](Program& program, Screen screen) -> std::optional<Screen> {
      if (screen != Screen::ChangeValues) return std::nullopt;
      program.video.SetTextMode();
      FieldDescription field = TopicField(HelpTopic::StandardR1, c.esc);
      field.restarts = true;
      program.record.R1 = NumberFieldOrLeave(program, {10, 40, 3}, field);
      return Screen::Quit;
    };
    EXPECT_EQ(RunScreens(p.program, Screen::ChangeValues, RunLogged), 0);
    ASSERT_GE(p.backend.ran.size(), c.ran.size());
    EXPECT_EQ(std::vector<Screen>(p.backend.ran.begin(), p.backend.ran.begin() + c.ran.size()),
              c.ran);
    EXPECT_EQ(p.program.record.R1, c.r1);
    EXPECT_EQ(p.program.record.KD, 0.796f);
    EXPECT_EQ(p.program.error_code, 0);
  }
}

// A failure inside the title screen, as the key is read: a run-time error
// with its code, or memory running out as error 7. The error screen shows
// it, Enter goes back to the title, and the record is kept.
TEST(Dispatcher, FailureInAScreenReachesTheErrorScreen) {
  const struct {
    const char* what;
    std::function<void()> fail;
    int code;
    const char* message;  // row 12, from column 22
  } cases[] = {
      {"a run-time error", [] { Fail(err::kDivisionByZero); }, 11,
       "          Division by Zero          "},
      {"memory exhausted", [] { throw std::bad_alloc(); }, 7,
       "           Out of Memory            "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggedProgram p;
    StartUp(p.program);
    p.program.record.KD = 0.796f;
    p.backend.on_poll = [&] {
      p.backend.on_poll = nullptr;
      c.fail();
    };
    p.backend.Keys({key::kEnter});
    EXPECT_EQ(RunScreens(p.program, Screen::Title, RunLogged), 0);
    EXPECT_EQ(p.backend.ran, (std::vector<Screen>{Screen::Title, Screen::Error, Screen::Title}));
    EXPECT_EQ(p.program.error_code, c.code);
    EXPECT_EQ(p.program.error_screen, Screen::Title);
    EXPECT_EQ(p.program.record.KD, 0.796f);
    EXPECT_EQ(p.backend.KeysLeft(), 0u);
    // The page shown while the error screen waited for Enter.
    const std::string number = "Error #  " + std::to_string(c.code);
    const auto shown = std::find_if(
        p.backend.pages.begin(), p.backend.pages.end(),
        [](const TextScreen::Page& page) { return PageText(page, 10, 33, 40) == "Error # "; });
    ASSERT_NE(shown, p.backend.pages.end());
    EXPECT_EQ(PageText(*shown, 10, 33, 32 + static_cast<int>(number.size())), number);
    EXPECT_EQ(PageText(*shown, 12, 22, 57), c.message);
  }
}

// Where the error screen goes on, through the dispatcher: a bad name (52,
// 64) opens again the design-file dialogue it arose in, a missing file (53)
// the file selection, after two seconds and without a key; any other code
// the title, after Enter. Stand-ins for the two dialogues raise the code the
// first time and end the run the next.
TEST(Dispatcher, ErrorScreenGoesOnWhereTheCodeSays) {
  const struct {
    int code;
    Screen raised_in;
    Screen next;
  } cases[] = {
      {64, Screen::SaveDesignFile, Screen::SaveDesignFile},
      {64, Screen::LoadDesignFile, Screen::LoadDesignFile},
      {52, Screen::LoadDesignFile, Screen::LoadDesignFile},
      {52, Screen::SaveDesignFile, Screen::SaveDesignFile},
      {53, Screen::LoadDesignFile, Screen::LoadDesignFile},
      {53, Screen::SaveDesignFile, Screen::LoadDesignFile},
      {11, Screen::SaveDesignFile, Screen::Title},
      {75, Screen::LoadDesignFile, Screen::Title},
      {7, Screen::LoadDesignFile, Screen::Title},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " raised in screen " +
                 std::to_string(static_cast<int>(c.raised_in)));
    LoggedProgram p;
    StartUp(p.program);
    p.program.record.R1 = 15000;
    int dialogues = 0;
    p.backend.instead = [&](Program&, Screen screen) -> std::optional<Screen> {
      if (screen != Screen::SaveDesignFile && screen != Screen::LoadDesignFile) {
        return std::nullopt;
      }
      if (dialogues++ == 0) Fail(c.code);
      return Screen::Quit;
    };
    p.backend.Keys({key::kEnter});
    EXPECT_EQ(RunScreens(p.program, c.raised_in, RunLogged), 0);
    ASSERT_GE(p.backend.ran.size(), 3u);
    EXPECT_EQ(p.backend.ran[0], c.raised_in);
    EXPECT_EQ(p.backend.ran[1], Screen::Error);
    EXPECT_EQ(p.backend.ran[2], c.next);
    EXPECT_EQ(p.program.error_code, c.code);
    EXPECT_EQ(p.program.error_screen, c.raised_in);
    EXPECT_EQ(p.program.record.R1, 15000);
    const bool waits_for_enter = c.next == Screen::Title;
    EXPECT_EQ(p.backend.KeysLeft(), waits_for_enter ? 0u : 1u);
    EXPECT_NEAR(p.backend.paused, waits_for_enter ? 0.0 : 2.0, 1e-9);
  }
}

// Where the stack stands when a screen asks for a key, by the screen that
// asks and the number of screens run before.
struct StackMark {
  std::size_t screens;
  Screen screen;
  std::uintptr_t frame;
};

struct StackBackend : LoggingBackend {
  std::vector<StackMark> marks;
  KeyCode PollKey() override {
    marks.push_back({ran.size(), ran.empty() ? Screen::Quit : ran.back(),
                     reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))});
    return LoggingBackend::PollKey();
  }
};

// Ten thousand screens, reached each of the three ways (a returned screen,
// a GoTo, a run-time error and the error screen), leave the stack as deep
// as ten did. A stand-in title keeps the rounds quick; the loop type menu
// and the error screen are the real ones.
TEST(Dispatcher, StackStaysAsDeepAfterTenThousandScreens) {
  StackBackend backend;
  Program program(backend, Options{});
  StartUp(program);
  backend.instead = [](Program& p, Screen screen) -> std::optional<Screen> {
    if (screen != Screen::Title) return std::nullopt;
    p.video.SetTextMode();
    for (;;) {
      switch (ReadKey(p)) {
        case key::kF1:
          return Screen::LoopTypeMenu;
        case 'g':
          throw GoTo{Screen::LoopTypeMenu};
        case 'e':
          Fail(err::kDivisionByZero);
        case key::kEsc:
          return Screen::Quit;
        default:
          break;
      }
    }
  };
  constexpr std::size_t kScreens = 10000;
  // Six screens a round: the menu and back, the menu by GoTo and back, the
  // error screen and back.
  for (std::size_t i = 0; i < kScreens / 6 + 2; ++i) {
    backend.Keys({key::kF1, key::kEsc, 'g', key::kEsc, 'e', key::kEnter});
  }
  backend.Keys({key::kEsc});
  EXPECT_EQ(RunScreens(program, Screen::Title, RunLogged), 0);
  ASSERT_GT(backend.ran.size(), kScreens);

  for (const Screen screen : {Screen::Title, Screen::LoopTypeMenu, Screen::Error}) {
    SCOPED_TRACE(std::string("screen ") + ScreenName(screen));
    auto first_after = [&](std::size_t screens) -> std::optional<std::uintptr_t> {
      for (const StackMark& m : backend.marks) {
        if (m.screen == screen && m.screens >= screens) return m.frame;
      }
      return std::nullopt;
    };
    const std::optional<std::uintptr_t> early = first_after(10);
    const std::optional<std::uintptr_t> late = first_after(kScreens);
    ASSERT_TRUE(early && late);
    const std::uintptr_t apart = *early > *late ? *early - *late : *late - *early;
    EXPECT_LE(apart, 256u) << "after 10 screens at " << std::hex << *early << ", after " << std::dec
                           << kScreens << " at " << std::hex << *late;
  }
}

// The title's fonts are read and rasterised at the first title of a run and
// kept for every later title, a restart's among them: a font file spoilt
// after the first title changes nothing. Without a file in the current
// folder the first title reads the copy beside the program.
TEST(Dispatcher, TitleFontsAreReadOnceARun) {
  const testing::TempDir dir("morva-title-fonts");
  const testing::InDirectory in(dir.path());
  LoggedProgram p;
  std::vector<int> banner;  // yellow pixels of each title, as it asks for its key
  p.backend.on_poll = [&] {
    if (p.backend.ran.back() != Screen::Title) return;
    const GraphicsScreen& g = p.program.video.Graphics();
    int yellow = 0;
    for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) yellow += g.GetPixel(x, y) == 14;
    }
    banner.push_back(yellow);
    std::ofstream(dir / "tmsrb.fon", std::ios::binary) << "MZ not a font at all";
  };
  int menus = 0;
  p.backend.instead = [&](Program&, Screen screen) -> std::optional<Screen> {
    if (screen != Screen::LoopTypeMenu) return std::nullopt;
    return ++menus == 1 ? Screen::Title : Screen::Restart;
  };
  p.backend.Keys({key::kF1, key::kF1, key::kEsc});
  EXPECT_EQ(RunScreens(p.program, Screen::Restart, RunLogged), 0);
  ASSERT_EQ(banner.size(), 3u);
  EXPECT_GT(banner[0], 100);
  EXPECT_EQ(banner[1], banner[0]);
  EXPECT_EQ(banner[2], banner[0]) << "after the restart";
}

// The dispatcher keeps no chain of screens: once the first rounds have set
// up what lasts for the run, the live heap is the same after a thousand
// round trips as after two hundred. The allocator's caches of freed blocks
// count as live and fill up over the first rounds, hence the small
// allowance; a block of 8 bytes kept per round shows as 6 kB under the
// address sanitizer, which counts the bytes asked for, and as 25 kB under
// glibc's allocator, whose smallest block is 32 bytes.
TEST(Dispatcher, ScreensLeaveNothingBehind) {
  // From the title to the loop type menu and back, round after round.
  testing::RoundsBackend backend("", "F1 Esc", 1000, 200);
  Program program(backend, Options{});
  StartUp(program);
  EXPECT_EQ(RunScreens(program, Screen::Title), 0);
  EXPECT_GT(backend.at_first, 0u);
  EXPECT_LE(backend.at_last, backend.at_first + 4096);
}

}  // namespace
}  // namespace morva
