#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morva {

// The batch commands. Each takes the words after the command name, writes its
// results to `out` and its one-line complaints to `err`, and returns the exit
// status: 0 done, 2 bad input (an unknown option, a missing value, a text
// that is not a number), 3 a run-time failure ("morva: error N: MESSAGE").
int RunAnalyzeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunSynthesizeCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs `morva COMMAND ...` when args[0] names a batch command and returns its
// status; returns -1 when it names none.
int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morva
