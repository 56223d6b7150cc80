// The headless backend: keys handed out in order, snapshots written when the
// program next asks for a key, the end of the script, and the virtual clock.

#include "platform/script/script_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>

#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

// A script that does not parse is reported but does not stop the test: this helper returns a
// value, and the ASSERT macros work only in functions that return void.
Script Parse(const char* text) {
  ParsedScript parsed = ParseScript(text);
  EXPECT_FALSE(parsed.error);
  return parsed.script;
}

// 10:30:00 is 10 * 3600 + 30 * 60 = 37800 seconds after midnight, the figure the clock table below
// starts from.
constexpr DateTime kChristmasEve{2026, 12, 24, 10, 30, 0};

// A fresh output folder for one test, removed afterwards.
class ScriptBackendTest : public ::testing::Test {
 protected:
  // The first characters of a snapshot's text.
  std::string SnapStart(const std::string& name, std::size_t n) const {
    // Comparing only a prefix lets a test name the text it printed and ignore the rest of the
    // screen. A file shorter than n gives a shorter string, so the comparison fails instead of
    // throwing.
    return testing::ReadFile(dir_ / (name + ".txt")).substr(0, n);
  }
  static Video Showing(std::string_view text) {
    Video video;
    video.Text().Print(text);
    return video;
  }

  // Must stay declared before dir_: members are initialised in the order of declaration, and dir_
  // is filled from temp_.path().
  const testing::TempDir temp_{"morva-script-backend"};
  const fs::path dir_ = temp_.path();
};

// Asks for one key and catches the exception that ends the program. A result of -1 means a key
// came back instead, and that key is now used up. It calls PollKey for real, so snapshots waiting
// in the script are written on the way.
int EndStatus(ScriptBackend& backend) {
  try {
    backend.PollKey();
  } catch (const EndProgram& end) {
    return end.status;
  }
  return -1;
}

TEST_F(ScriptBackendTest, HandsOutKeysThenEndsWithStatusZero) {
  ScriptBackend backend(Parse("F1 \"a\" Esc"), dir_.string(), kChristmasEve);
  const Video video;
  const KeyCode expected[] = {key::kF1, 'a', key::kEsc};
  for (KeyCode k : expected) {
    backend.Present(video);
    EXPECT_EQ(backend.PollKey(), k);
  }
  // With no steps left the program is still running; it ends only when it asks for a key that is
  // not there.
  EXPECT_EQ(backend.StepsLeft(), 0u);
  EXPECT_EQ(EndStatus(backend), 0);
  EXPECT_EQ(EndStatus(backend), 0) << "asking again ends again";
}

TEST_F(ScriptBackendTest, EmptyScriptEndsAtTheFirstKey) {
  ScriptBackend backend({}, dir_.string(), kChristmasEve);
  backend.Present(Video{});
  EXPECT_EQ(EndStatus(backend), 0);
}

TEST_F(ScriptBackendTest, SnapshotShowsTheScreenWhenTheNextKeyIsAsked) {
  // The first poll writes "first" and returns Enter. The second meets two snapshots in a row and
  // writes both from the same screen before it returns Esc. "last" has no key after it, so the
  // poll that ends the program has to write it.
  ScriptBackend backend(Parse("snap:first Enter snap:second snap:third Esc snap:last"),
                        dir_.string(), kChristmasEve);
  Video video = Showing("title");
  backend.Present(video);
  EXPECT_EQ(backend.PollKey(), key::kEnter);
  EXPECT_EQ(SnapStart("first", 5), "title");

  // Drawing after the last Present is not seen: the snapshot is what was shown.
  Video menu = Showing("menu ");
  backend.Present(menu);
  // Prints over the five characters of "menu ", so a backend that kept a reference to the caller's
  // screen instead of what was presented would write "later" and be caught.
  menu.Text().Locate(1, 1);
  menu.Text().Print("later");
  EXPECT_FALSE(fs::exists(dir_ / "second.txt")) << "written only when a key is asked";
  EXPECT_EQ(backend.PollKey(), key::kEsc);
  EXPECT_EQ(SnapStart("second", 5), "menu ");
  EXPECT_EQ(SnapStart("third", 5), "menu ");

  backend.Present(Showing("bye"));
  EXPECT_EQ(EndStatus(backend), 0);
  EXPECT_EQ(SnapStart("last", 3), "bye") << "a snapshot at the end is still written";
  for (const char* name : {"first", "second", "third", "last"}) {
    for (const char* ext : {".txt", ".col", ".png"}) {
      EXPECT_TRUE(fs::exists(dir_ / (std::string(name) + ext))) << name << ext;
    }
  }
}

// The program quits on Esc and asks for no more keys: the snapshots that
// follow the Esc show the final screen, and so do those after the keys that
// follow it, which have nothing left to press.
TEST_F(ScriptBackendTest, SnapshotsAfterTheLastKeyTakeTheFinalScreen) {
  ScriptBackend backend(Parse("Esc snap:bye snap:again Enter snap:after_keys"), dir_.string(),
                        kChristmasEve);
  backend.Present(Showing("title"));
  EXPECT_EQ(backend.PollKey(), key::kEsc);
  backend.Present(Showing("bye"));
  backend.ProgramEnded(Showing("bye"));
  // Finish writes the snapshots still in the script. The status passed in comes back when they
  // succeed; the backend at the end of this test turns the same 0 into 2 because its snapshot
  // cannot be written.
  EXPECT_EQ(backend.Finish(0), 0);
  EXPECT_EQ(SnapStart("bye", 3), "bye");
  EXPECT_EQ(SnapStart("again", 3), "bye");
  EXPECT_EQ(SnapStart("after_keys", 3), "bye");

  // Keys straight after the quit: the final screen was presented while a
  // key, not a snapshot, was next, and still reaches the snapshots.
  ScriptBackend keys_first(Parse("Esc Enter F1 snap:late"), dir_.string(), kChristmasEve);
  keys_first.Present(Showing("title"));
  EXPECT_EQ(keys_first.PollKey(), key::kEsc);
  keys_first.Present(Showing("end"));
  keys_first.ProgramEnded(Showing("end"));
  EXPECT_EQ(keys_first.Finish(0), 0);
  EXPECT_EQ(SnapStart("late", 3), "end");

  // Nothing creates the "missing" folder, so writing a snapshot there has to fail.
  ScriptBackend failing(Parse("Esc snap:bye"), (dir_ / "missing").string(), kChristmasEve);
  failing.Present(Video{});
  EXPECT_EQ(failing.PollKey(), key::kEsc);
  failing.Present(Video{});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(failing.Finish(0), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("bye"), std::string::npos);
}

TEST_F(ScriptBackendTest, UnwritableSnapshotEndsWithStatusTwoAndOneLine) {
  ScriptBackend backend(Parse("snap:title Enter"), (dir_ / "missing").string(), kChristmasEve);
  backend.Present(Video{});
  ::testing::internal::CaptureStderr();
  // The write is tried inside this poll, so it has to run after the capture starts and before the
  // captured text is fetched, which also ends the capture.
  const int status = EndStatus(backend);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(said.find("title"), std::string::npos) << said;
  // An empty string would slip through the next check: find gives npos, and size() - 1 wraps
  // around to the same value.
  ASSERT_FALSE(said.empty());
  // The first newline is also the last character, so the message is exactly one finished line.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

TEST_F(ScriptBackendTest, BellIsCountedNotShown) {
  ScriptBackend backend({}, dir_.string(), kChristmasEve);
  backend.Bell();
  backend.Bell();
  EXPECT_EQ(backend.Bells(), 2);
}

TEST(ScriptClock, TimeMovesOnlyThroughPause) {
  // Fourteen hours after 10:30 is 37800 + 50400 = 88200 s, which is 1800 s past midnight: 00:30 on
  // the 25th. The leap day exists in 2028 but not in 2100. A negative or NaN pause leaves the
  // clock where it was.
  const struct {
    DateTime start;
    double pause_s;
    double time_of_day_s;
    // Whole seconds, cut off and not rounded: 3.5 s after 23:59:58 is 1.5 s into the next day and
    // reads 00:00:01.
    DateTime now;
  } cases[] = {
      {kChristmasEve, 0, 37800, kChristmasEve},
      {kChristmasEve, 2.25, 37802.25, {2026, 12, 24, 10, 30, 2}},
      {kChristmasEve, 3600 * 14, 88200 - 86400, {2026, 12, 25, 0, 30, 0}},
      {{2026, 12, 24, 23, 59, 58}, 3.5, 1.5, {2026, 12, 25, 0, 0, 1}},
      {{2026, 12, 31, 23, 59, 59}, 1, 0, {2027, 1, 1, 0, 0, 0}},
      {{2028, 2, 28, 23, 59, 59}, 1, 0, {2028, 2, 29, 0, 0, 0}},
      {{2100, 2, 28, 23, 0, 0}, 3600, 0, {2100, 3, 1, 0, 0, 0}},
      {{2026, 1, 1, 0, 0, 0}, 86400 * 365.0, 0, {2027, 1, 1, 0, 0, 0}},
      {kChristmasEve, -5, 37800, kChristmasEve},
      {kChristmasEve, std::numeric_limits<double>::quiet_NaN(), 37800, kChristmasEve},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start.year << "-" << c.start.month << "-" << c.start.day
                                      << " " << c.start.hour << ":" << c.start.minute << ":"
                                      << c.start.second << " + " << c.pause_s << " s");
    // No key is polled here, so an empty script and no output folder are enough.
    ScriptBackend backend({}, "", c.start);
    backend.Pause(c.pause_s);
    EXPECT_DOUBLE_EQ(backend.TimeOfDay(), c.time_of_day_s);
    const DateTime now = backend.Now();
    EXPECT_EQ(std::tie(now.year, now.month, now.day, now.hour, now.minute, now.second),
              std::tie(c.now.year, c.now.month, c.now.day, c.now.hour, c.now.minute, c.now.second));
  }
}

TEST(ScriptClock, PausesAddUpAndDelayDoesNotWait) {
  ScriptBackend backend({}, "", kChristmasEve);
  // A Delay of 2 s as the program runs it: read the clock, pause, until done.
  const double start = backend.TimeOfDay();
  int pauses = 0;
  // Only Pause moves this clock, so the loop would never end if Pause did nothing. The plain
  // difference works because two seconds from 10:30 do not cross midnight, where the time of day
  // drops back to 0.
  while (backend.TimeOfDay() - start < 2.0) {
    backend.Pause(0.1);
    ++pauses;
  }
  // 0.1 has no exact binary form, so twenty pauses may add up to just under 2 s and need a
  // twenty-first. That is why the tolerance is one pause and the limit below is 21.
  EXPECT_NEAR(backend.ElapsedSeconds(), 2.0, 0.1 + 1e-9);
  EXPECT_LE(pauses, 21);
}

TEST(ScriptClock, WithoutNowStartsAtTheRealLocalTime) {
  ScriptBackend backend({}, "", std::nullopt);
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double real = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
  const double got = backend.TimeOfDay();
  EXPECT_GE(got, 0);
  EXPECT_LT(got, 86400);
  // Within a few seconds, allowing for midnight between the two readings.
  const double gap = std::fmod(std::abs(got - real) + 5, 86400);
  EXPECT_LT(gap, 10) << got << " vs " << real;
  EXPECT_EQ(backend.Now().year, tm.tm_year + 1900);
}

TEST(ScriptClock, ParsesTheNowOption) {
  // The form is strict as well as the date: one-digit months, a "T" between date and time, a
  // missing time and a trailing blank are all refused, and so are days the month does not have.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2026-12-24 10:30:00", true},   {"2024-02-29 23:59:59", true},
      {"0001-01-01 00:00:00", true},   {"2023-02-29 00:00:00", false},
      {"2100-02-29 00:00:00", false},  {"2026-13-01 00:00:00", false},
      {"2026-00-10 00:00:00", false},  {"2026-04-31 00:00:00", false},
      {"2026-12-24 24:00:00", false},  {"2026-12-24 10:60:00", false},
      {"2026-12-24 10:30:60", false},  {"2026-12-24", false},
      {"2026-1-24 10:30:00", false},   {"2026-12-24T10:30:00", false},
      {"2026-12-24 10:30:00 ", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDateTime(c.text).has_value(), c.ok);
  }
  const std::optional<DateTime> dt = ParseDateTime("2026-12-24 10:30:07");
  // Fatal, because the next lines read through the optional.
  ASSERT_TRUE(dt);
  EXPECT_EQ(std::tie(dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second),
            std::make_tuple(2026, 12, 24, 10, 30, 7));
}

}  // namespace
}  // namespace morva
