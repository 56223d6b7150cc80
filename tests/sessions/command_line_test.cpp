// The program's own answer to a command line it refuses: one line on the
// standard error, nothing on the standard output, status 2, and no window
// tried.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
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

// --out names a folder that need not exist yet: it is made, with the
// folders above it, before the session runs; a file in its way refuses the
// session before anything runs.
TEST(CommandLine, OutFolderIsMadeWhenMissing) {
  const TempDir temp("morva-out-folder");
  std::ofstream(temp / "keys.script") << "snap:title Esc\n";
  const auto made = RunMorva(temp.path(), {"--headless", "--script", "keys.script", "--out",
                                           "new/deeper", "--now", "2026-12-24 10:30:00"});
  EXPECT_EQ(made.status, 0) << ReadFile(temp / "stderr.txt");
  EXPECT_TRUE(std::filesystem::is_regular_file(temp / "new/deeper/title.png"));

  std::ofstream(temp / "in_the_way") << "a file\n";
  const auto refused =
      RunMorva(temp.path(), {"--headless", "--script", "keys.script", "--out", "in_the_way/snaps"});
  EXPECT_EQ(refused.status, 2);
  const std::string err = ReadFile(temp / "stderr.txt");
  EXPECT_EQ(err.rfind("morva: cannot make the folder in_the_way/snaps: ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(ReadFile(temp / "stdout.txt"), "");
}

}  // namespace
