// The window without a display: the program says so in one line and exits
// with a status that is not 0, whatever the environment lacks.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using morva::testing::ReadFile;
using morva::testing::TempDir;

// Runs the program without arguments in `dir` with exactly the given
// environment; returns its exit status, or -1 when it did not exit.
int RunWithEnvironment(const fs::path& dir, std::vector<std::string> environment) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(126);
    std::string exe = MORVA_EXE;
    char* argv[] = {exe.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(NoDisplay, OneLineAndAFailingStatus) {
  const struct {
    const char* what;
    std::vector<std::string> environment;
  } cases[] = {
      {"no display, no runtime folder", {"PATH=/usr/bin:/bin"}},
      {"no display", {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=/tmp"}},
      {"a driver that shows nothing", {"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=dummy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp("morva-no-display");
    const int status = RunWithEnvironment(temp.path(), c.environment);
    EXPECT_GT(status, 0);
    const std::string said = ReadFile(temp.path() / "stderr.txt");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("morva: no display available", 0), 0u) << said;
    EXPECT_EQ(ReadFile(temp.path() / "stdout.txt"), "");
  }
}

}  // namespace
