#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/engine_errors.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "files/design_file.h"
#include "platform/run_error.h"
#include "plots/design_runs.h"

namespace morva {
namespace {

int RunDesignCommand(EngineCommand command, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  const std::optional<EngineOptions> options = ParseEngineOptions(command, args, err);
  if (!options) return 2;
  DesignRecord record;
  DesignFlags flags;
  try {
    StoreInputs(*options, record);
    const DesignRun run = command == EngineCommand::Analyze
                              ? RunOldDesign(record, flags)
                              : RunNewDesign(record, flags, record.R2, options->adjust_gains);
    // The table scales values into their units, which can overflow: nothing
    // is saved or printed unless the whole output was made.
    std::ostringstream text;
    if (options->json) {
      WriteDesignJson(text, record, run);
    } else {
      WriteDesignTable(text, record, run);
    }
    if (options->save_name) WriteDesignFile(record, *options->save_name);
    out << text.str();
  } catch (const RunError& failure) {
    err << BatchErrorLine(failure.code) << "\n";
    return 3;
  }
  return 0;
}

}  // namespace

int RunAnalyzeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunDesignCommand(EngineCommand::Analyze, args, out, err);
}

int RunSynthesizeCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
  return RunDesignCommand(EngineCommand::Synthesize, args, out, err);
}

}  // namespace morva
