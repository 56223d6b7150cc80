// Scripted sessions against the built program: each NAME.script here is
// replayed headlessly, and every expected snapshot NAME/SNAP.txt or
// NAME/SNAP.col must equal the one the session writes. The first line of a
// script may say "# status: N" for a session that must end with status N.
//
// A line "# varies: SNAP ROW..." names rows of the snapshot SNAP that are
// left out of the comparison, in its .txt and its .col alike: the rows of a
// design-file listing that tell the current directory and the free disk
// space, which differ from run to run, as each session runs in a fresh
// temporary folder, and from disk to disk. Everything else in the snapshot
// is compared, and the listing itself is checked by the dialogue tests.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dump/screen_picture.h"
#include "platform/graphics_screen.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using morva::testing::ReadFile;
using morva::testing::TempDir;

struct RunResult {
  int status = -1;
  long peak_rss_kb = 0;
};

// Runs the program with the given arguments in `dir`, standard output and
// error to files there.
RunResult RunMorva(const fs::path& dir, const std::vector<std::string>& args,
                   const char* asan_options = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (asan_options) setenv("ASAN_OPTIONS", asan_options, 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    std::string exe = MORVA_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(126);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.peak_rss_kb = usage.ru_maxrss;
  return result;
}

// The rows each snapshot's "# varies:" lines name.
std::map<std::string, std::set<int>> VaryingRows(const std::string& script) {
  std::map<std::string, std::set<int>> rows;
  std::istringstream lines(script);
  const std::string mark = "# varies: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(mark, 0) != 0) continue;
    std::istringstream words(line.substr(mark.size()));
    std::string snap;
    words >> snap;
    for (int row = 0; words >> row;) rows[snap].insert(row);
  }
  return rows;
}

// A snapshot file with the named rows (counted from 1) emptied.
std::string WithoutRows(const std::string& text, const std::set<int>* rows) {
  if (!rows) return text;
  std::istringstream lines(text);
  std::string kept;
  int row = 0;
  for (std::string line; std::getline(lines, line);) {
    kept += (rows->count(++row) ? "" : line) + "\n";
  }
  return kept;
}

int ExpectedStatus(const std::string& script) {
  const std::string mark = "# status: ";
  if (script.rfind(mark, 0) == 0) return std::atoi(script.c_str() + mark.size());
  return 0;
}

TEST(Sessions, EveryScriptMatchesItsSnapshots) {
  const fs::path here = fs::path(MORVA_SOURCE_DIR) / "tests" / "sessions";
  int scripts = 0;
  for (const auto& entry : fs::directory_iterator(here)) {
    if (entry.path().extension() != ".script") continue;
    ++scripts;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE("session " + name);
    const TempDir temp("morva-session-" + name);
    const fs::path& dir = temp.path();
    const std::string script = ReadFile(entry.path());
    const RunResult run = RunMorva(dir, {"--headless", "--script", entry.path().string(), "--out",
                                         dir.string(), "--now", "2026-12-24 10:30:00"});
    EXPECT_EQ(run.status, ExpectedStatus(script)) << ReadFile(dir / "stderr.txt");
    const fs::path expected = here / name;
    const auto varying = VaryingRows(script);
    if (fs::is_directory(expected)) {
      for (const auto& snap : fs::directory_iterator(expected)) {
        const fs::path got = dir / snap.path().filename();
        ASSERT_TRUE(fs::exists(got)) << got;
        const auto rows = varying.find(snap.path().stem().string());
        const std::set<int>* skipped = rows == varying.end() ? nullptr : &rows->second;
        EXPECT_EQ(WithoutRows(ReadFile(got), skipped), WithoutRows(ReadFile(snap.path()), skipped))
            << "snapshot " << snap.path().filename();
      }
    }
  }
  EXPECT_GT(scripts, 0);
}

// The "# varies:" rule on a small fixture: only the rows it names of the
// snapshot it names are left out.
TEST(Sessions, VaryingRowsAreTheOnlyOnesLeftOut) {
  const auto varying = VaryingRows("F2 # varies: a 9\n# varies: listing 1 3\n# varies: b 2\nEnter");
  ASSERT_EQ(varying.count("listing"), 1u);
  EXPECT_EQ(varying.count("a"), 0u);  // only a line that starts with the mark
  const std::set<int>& rows = varying.at("listing");
  EXPECT_EQ(WithoutRows("dir\nA.MRV\n 1 Bytes free\n", &rows),
            WithoutRows("other\nA.MRV\n 2 Bytes free\n", &rows));
  EXPECT_NE(WithoutRows("dir\nA.MRV\n 1 Bytes free\n", &rows),
            WithoutRows("dir\nB.MRV\n 1 Bytes free\n", &rows));
  EXPECT_NE(WithoutRows("dir\nA.MRV\n", nullptr), WithoutRows("dir\nB.MRV\n", nullptr));
}

int CountColour(const fs::path& png, int colour) {
  morva::GraphicsScreen screen;
  std::string error;
  EXPECT_TRUE(morva::ReadScreenPicture(png.string(), screen, error)) << error;
  int n = 0;
  for (int y = 0; y < morva::GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < morva::GraphicsScreen::kWidth; ++x) n += screen.GetPixel(x, y) == colour;
  }
  return n;
}

// A damaged or missing title font in the current directory: the title shows
// its panels without text, and the keys still work.
TEST(Sessions, TitleWithoutItsFontStillWorks) {
  const struct {
    const char* name;
    const char* font_bytes;  // nullptr: a folder of that name, which cannot be read
  } cases[] = {{"garbage", "MZ not a font at all"}, {"empty", ""}, {"folder", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp(std::string("morva-session-nofont-") + c.name);
    const fs::path& dir = temp.path();
    if (c.font_bytes) {
      std::ofstream(dir / "tmsrb.fon", std::ios::binary) << c.font_bytes;
    } else {
      fs::create_directories(dir / "tmsrb.fon");
    }
    std::ofstream(dir / "keys.script") << "snap:title F1 snap:menu Esc Esc\n";
    const RunResult run = RunMorva(dir, {"--headless", "--script", "keys.script"});
    EXPECT_EQ(run.status, 0) << ReadFile(dir / "stderr.txt");
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
    // The brown upper panel is there, the yellow banner is not.
    EXPECT_GT(CountColour(dir / "title.png", 6), 50000);
    EXPECT_EQ(CountColour(dir / "title.png", 14), 0);
    EXPECT_NE(ReadFile(dir / "menu.txt").find("Type II Active"), std::string::npos);
  }
}

// Going from the title to the loop type menu and back ten thousand times
// must not need more memory than doing it ten times. The peak of a process
// varies by a few hundred kilobytes from run to run under the address
// sanitizer; the exact check of the live heap is the dispatcher's own test.
// Both scripts are equally long (the shorter session quits on the title after its tenth
// round), so that only the screens are compared, not the script.
TEST(Sessions, MemoryStaysFlatAcrossScreens) {
  constexpr int kRounds = 10000;
  auto peak = [](int rounds) {
    const TempDir temp("morva-session-memory" + std::to_string(rounds));
    const fs::path& dir = temp.path();
    std::ofstream script(dir / "loop.script");
    for (int i = 0; i < kRounds; ++i) {
      if (i == rounds) script << "Esc\n";
      script << "F1 Esc\n";
    }
    if (rounds == kRounds) script << "Esc\n";
    script.close();
    // Freed memory must be reused at once for the peak to mean anything
    // under the address sanitizer.
    const RunResult run = RunMorva(dir, {"--headless", "--script", "loop.script"},
                                   "quarantine_size_mb=0:detect_leaks=0");
    EXPECT_EQ(run.status, 0);
    return run.peak_rss_kb;
  };
  const long few = peak(10);
  const long many = peak(kRounds);
  EXPECT_LT(many - few, 1024) << "peak " << few << " kB after 10 rounds, " << many << " kB after "
                              << kRounds;
}

}  // namespace
