#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"

namespace morva {

// The interactive program, started with the options of its command line;
// gives the exit status.
using InteractiveRun = std::function<int(const CommandLine& line)>;

// The whole command line of `morva` (the words after the program name): a
// batch command (analyze, synthesize, report, dump, tolerance, plot, jitter,
// noise) runs and gives its status; otherwise the interactive program's
// options are checked and `interactive` runs with them. --help (of the program or of a
// command) and --version print to `out` and give 0. Bad input gives one
// line on `err` naming the option and 2; a batch command's run-time failure
// "morva: error N: MESSAGE" and 3.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const InteractiveRun& interactive);

}  // namespace morva
