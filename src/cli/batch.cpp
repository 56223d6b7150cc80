/*
 * Runs the batch command named by the first word on the words after it; -1 means that the list is
 * empty or names none of the four.
 */
#include <ostream>

#include "cli/commands.h"

namespace morva {

int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return -1;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const std::string& name = args[0];
  if (name == "analyze") return RunAnalyzeCommand(rest, out, err);
  if (name == "synthesize") return RunSynthesizeCommand(rest, out, err);
  if (name == "report") return RunReportCommand(rest, out, err);
  if (name == "dump") return RunDumpCommand(rest, out, err);
  return -1;
}

}  // namespace morva
