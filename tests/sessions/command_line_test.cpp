// The program's own answer to a command line it refuses: one line on the
// standard error, nothing on the standard output, status 2, and no window
// tried.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace {

using morva::testing::ReadFile;
using morva::testing::RunMorva;
using morva::testing::TempDir;

TEST(CommandLine, RefusedWithOneLineAndStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--now", "2026-12-24 10:30:00"}, "morva: option --now goes with --headless\n"},
      {{"--out", "snaps"}, "morva: option --out goes with --headless\n"},
      {{"--scale", "9"}, "morva: option --scale wants a whole number from 1 to 8, not \"9\"\n"},
      {{"--headless"}, "morva: --headless needs --script FILE\n"},
      {{"--bogus"}, "morva: unknown option --bogus\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TempDir temp("morva-command-line");
    // Without a display: a command line taken by mistake shows as status 1.
    const auto run = RunMorva(temp.path(), c.args, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFile(temp / "stderr.txt"), c.line);
    EXPECT_EQ(ReadFile(temp / "stdout.txt"), "");
  }
}

// A script from a device that never ends is refused at its first bad
// token in one line, status 2, with hardly more memory than a script that
// is missing; the first bytes of the token are shown, not all of them.
TEST(CommandLine, EndlessScriptEndsAtItsFirstBadToken) {
  const TempDir temp("morva-endless-script");
  const auto missing = RunMorva(temp.path(), {"--headless", "--script", "missing.script"}, {}, 20);
  EXPECT_EQ(missing.status, 2);
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(device);
    const auto run = RunMorva(temp.path(), {"--headless", "--script", device}, {}, 20);
    EXPECT_EQ(run.status, 2);
    const std::string said = ReadFile(temp / "stderr.txt");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Random bytes may start with blanks or line ends before their first
    // token, so only the zeros name line 1 for sure.
    const std::string where = std::string(device) + ":";
    ASSERT_TRUE(said.starts_with(where)) << said;
    const std::size_t line_end = said.find(": ", where.size());
    ASSERT_NE(line_end, std::string::npos) << said;
    const std::string line = said.substr(where.size(), line_end - where.size());
    EXPECT_TRUE(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) << said;
    if (std::string_view(device) == "/dev/zero") {
      EXPECT_EQ(line, "1") << said;
    }
    EXPECT_LE(said.size(), 200u) << said;
    EXPECT_LE(run.peak_rss_kb, missing.peak_rss_kb + 16 * 1024) << "kB at the peak";
  }
}

// A FIFO named like a design file or a configuration file holds nothing
// up: the design file cannot be read (75), the configuration files leave
// the built-in settings, and the program goes on.
TEST(CommandLine, FifosNamedLikeItsFilesBlockNothing) {
  const TempDir temp("morva-fifo");
  for (const char* name : {"TEST.MRV", "DISPLAY.CFG", "MORVA.CFG"}) {
    ASSERT_EQ(::mkfifo((temp / name).c_str(), 0644), 0) << name;
  }
  const auto report = RunMorva(temp.path(), {"report", "test"}, {}, 20);
  EXPECT_EQ(report.status, 3);
  EXPECT_EQ(ReadFile(temp / "stderr.txt"), "morva: error 75: Path/File Access Error\n");

  temp.Write("title.script", "snap:title F1 snap:loop_type");
  const auto session =
      RunMorva(temp.path(),
               {"--headless", "--script", "title.script", "--now", "2026-12-24 10:30:00"}, {}, 20);
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(ReadFile(temp / "stderr.txt"), "");
  EXPECT_NE(ReadFile(temp / "loop_type.txt").find("Enter 2nd Order Type"), std::string::npos);
}

// Keys after the key the program quits on have nothing to press; the
// snapshots among and after them show the final screen, so none that was
// asked for is missing while the status says 0.
TEST(CommandLine, SnapshotsAfterTheQuitAreAllWritten) {
  const TempDir temp("morva-quit");
  temp.Write("quit.script", "Esc Enter F1 snap:late \"x\" snap:later");
  const auto run = RunMorva(temp.path(), {"--headless", "--script", "quit.script"}, {}, 20);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(temp / "stderr.txt"), "");
  for (const char* name : {"late", "later"}) {
    const std::string text = ReadFile(temp / (std::string(name) + ".txt"));
    EXPECT_EQ(text, ReadFile(temp / "late.txt")) << name;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25) << name;
    EXPECT_TRUE(std::filesystem::exists(temp / (std::string(name) + ".png"))) << name;
  }
}

}  // namespace
