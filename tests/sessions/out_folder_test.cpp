// The folder of a headless session's snapshots: --out names a folder that
// need not exist yet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace {

using morva::testing::ReadFile;
using morva::testing::RunMorva;
using morva::testing::TempDir;

// The folder is made, with the folders above it, before the session runs;
// a file in its way refuses the session before anything runs.
TEST(OutFolder, IsMadeWhenMissing) {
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
