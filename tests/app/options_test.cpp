// The interactive program's command line: what each list of arguments
// gives, or the one line that says what is wrong with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/commands.h"
#include "support/cli_support.h"

namespace morva {
namespace {

// Every setting of a parsed command line, in one line.
std::string Describe(const CommandLine& line) {
  // A dash marks a command line without --now, so a missing time can't be mistaken for a printed
  // one.
  std::string now = "-";
  if (line.now) {
    // A four-digit year and two-digit fields take 19 characters plus the terminator, and snprintf
    // cuts off anything that would run past the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", line.now->year,
                  line.now->month, line.now->day, line.now->hour, line.now->minute,
                  line.now->second);
    now = text;
  }
  // The wanted texts are compared whole, so the order and spacing here must match them. The words
  // headless, aspect and fullscreen appear only when set, which means a flag set by mistake fails
  // the comparison too.
  return std::string(line.headless ? "headless " : "") + "script=" + line.script +
         " out=" + line.out_dir + " now=" + now + " lpt1=" + line.options.printers.lpt1 +
         " lpt2=" + line.options.printers.lpt2 + " scale=" + std::to_string(line.window.scale) +
         (line.window.aspect_4_3 ? " aspect" : "") + (line.window.fullscreen ? " fullscreen" : "");
}

// Starts with a space because it is appended straight after the out= value. Rows that change a
// printer, the scale or the time spell out their whole text instead.
constexpr const char* kDefaults = " now=- lpt1=LPT1.PRN lpt2=LPT2.PRN scale=2";

TEST(CommandLine, SettingsOrTheProblem) {
  const std::string defaults = std::string("script= out=.") + kDefaults;
  const struct {
    std::vector<std::string> args;
    // A third form is the bare word "help", for a run that ends with status 0 and prints
    // something.
    std::string want;  // the settings, or "problem: " and the line
  } cases[] = {
      {{}, defaults},
      {{"--help"}, "help"},
      {{"-h", "--scale", "3"}, "help"},
      {{"--scale", "1", "--aspect", "--fullscreen"},
       "script= out=. now=- lpt1=LPT1.PRN lpt2=LPT2.PRN scale=1 aspect fullscreen"},
      {{"--scale", "8"}, "script= out=. now=- lpt1=LPT1.PRN lpt2=LPT2.PRN scale=8"},
      {{"--lpt1", "/dev/usb/lp0", "--lpt2", "out/second.prn"},
       "script= out=. now=- lpt1=/dev/usb/lp0 lpt2=out/second.prn scale=2"},
      {{"--headless", "--script", "keys.script"},
       std::string("headless script=keys.script out=.") + kDefaults},
      // The headless options in any order, with the printers.
      {{"--now", "2026-12-24 10:30:00", "--out", "snaps", "--lpt2", "P2", "--script", "k",
        "--headless"},
       "headless script=k out=snaps now=2026-12-24 10:30:00 lpt1=LPT1.PRN lpt2=P2 scale=2"},
      // A value that looks like an option is still the value.
      {{"--headless", "--script", "--out"}, std::string("headless script=--out out=.") + kDefaults},

      {{"--scale", "0"}, "problem: option --scale wants a whole number from 1 to 8, not \"0\""},
      {{"--scale", "9"}, "problem: option --scale wants a whole number from 1 to 8, not \"9\""},
      {{"--scale", "2x"}, "problem: option --scale wants a whole number from 1 to 8, not \"2x\""},
      {{"--scale", ""}, "problem: option --scale wants a whole number from 1 to 8, not \"\""},
      {{"--scale"}, "problem: option --scale needs a value"},
      {{"--headless", "--script"}, "problem: option --script needs a value"},
      {{"--lpt1"}, "problem: option --lpt1 needs a value"},
      {{"--headless", "--script", "k", "--now", "yesterday"},
       "problem: option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"yesterday\""},
      {{"--headless", "--script", "k", "--now", "2026-02-30 10:00:00"},
       "problem: option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"2026-02-30 10:00:00\""},
      {{"--bogus"}, "problem: unknown option --bogus"},
      {{"analyse"}, "problem: unknown command analyse"},
      {{"--headless"}, "problem: --headless needs --script FILE"},
      {{"--headless", "--out", "snaps"}, "problem: --headless needs --script FILE"},
      // The headless options without --headless would be dropped unseen.
      {{"--script", "k"}, "problem: option --script goes with --headless"},
      {{"--out", "snaps"}, "problem: option --out goes with --headless"},
      {{"--now", "2026-12-24 10:30:00"}, "problem: option --now goes with --headless"},
      {{"--scale", "3", "--now", "2026-12-24 10:30:00"},
       "problem: option --now goes with --headless"},
  };
  for (const auto& c : cases) {
    std::string args;
    // The brackets keep an empty argument visible: --scale with an empty value is traced as "
    // [--scale] []".
    for (const std::string& a : c.args) args += " [" + a + "]";
    SCOPED_TRACE("arguments" + args);
    const testing::Outcome o = testing::Parse(c.args);
    std::string got;
    // Tested first, so the settings are dereferenced only when the parse produced them; without
    // them the status tells help from a problem.
    if (o.interactive) {
      got = Describe(*o.interactive);
      EXPECT_EQ(o.err, "");
    } else if (o.status == 0) {
      // --help prints the help and starts nothing.
      got = o.out.empty() ? "nothing" : "help";
    } else {
      EXPECT_EQ(o.status, 2);
      const std::string& said = o.err;
      // This has to stop the test, since the cut below relies on it. The prefix ends in a space
      // and so can't overlap the newline, which makes the text at least 8 characters long and
      // keeps size() - 8 from wrapping round.
      ASSERT_TRUE(said.starts_with("morva: ") && said.ends_with("\n")) << said;
      // Drops the 7 characters of the prefix and the final newline: "morva: unknown option
      // --bogus\n" has 30 characters, and the 22 from position 7 are kept.
      got = "problem: " + said.substr(7, said.size() - 8);
      // Only the last newline was cut, so another one here means the message took more than one
      // line.
      EXPECT_EQ(got.find('\n'), std::string::npos);
    }
    // No row wants "nothing", so a help run that printed no text fails here.
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace morva
