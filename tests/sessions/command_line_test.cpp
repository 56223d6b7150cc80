// The program's own answer to a command line it refuses: one line on the
// standard error, nothing on the standard output, status 2, and no window
// tried.

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
