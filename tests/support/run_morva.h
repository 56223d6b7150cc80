#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace morva::testing {

struct RunResult {
  int status = -1;  // the exit status; -1 when the program did not exit
  long peak_rss_kb = 0;
};

// Starts the built program with the given arguments in `dir`, its standard
// output and error to stdout.txt and stderr.txt there; its process id.
// Each entry of `environment` is "NAME=VALUE" to set, or a bare NAME to
// remove, on top of the test's own environment, in order. With a time
// limit, a program still running after that many seconds is ended, so that
// one that blocks fails its test instead of holding the test run.
inline pid_t StartMorva(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& environment = {},
                        unsigned time_limit_s = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (time_limit_s > 0) alarm(time_limit_s);  // kept across exec
    for (const std::string& e : environment) {
      const std::size_t equals = e.find('=');
      if (equals == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        setenv(e.substr(0, equals).c_str(), e.c_str() + equals + 1, 1);
      }
    }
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
  return pid;
}

// Waits for a program StartMorva started to end.
inline RunResult WaitForMorva(pid_t pid) {
  RunResult result;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.peak_rss_kb = usage.ru_maxrss;
  return result;
}

// Runs the built program as StartMorva starts it and waits for it to end;
// one ended by its time limit gives status -1.
inline RunResult RunMorva(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {},
                          unsigned time_limit_s = 0) {
  return WaitForMorva(StartMorva(dir, args, environment, time_limit_s));
}

}  // namespace morva::testing
