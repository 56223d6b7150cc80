// `morva report FILE [--now "YYYY-MM-DD HH:MM:SS"] [--raw]`: loads a design
// file as the load dialogue does, analyses it as the Bode plot does and
// prints the documentation report: its text lines, or with --raw the bytes
// the printer would receive.
#include <ctime>
#include <optional>
#include <ostream>

#include "cli/commands.h"
#include "cli/engine_errors.h"
#include "files/design_file.h"
#include "files/documentation.h"
#include "files/memory_channel.h"
#include "platform/date_time.h"
#include "platform/run_error.h"
#include "plots/design_runs.h"

namespace morva {

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> file;
  std::optional<DateTime> now;
  bool raw = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--raw") {
      raw = true;
    } else if (word == "--now") {
      if (i + 1 >= args.size()) {
        err << "morva: --now needs a value\n";
        return 2;
      }
      now = ParseDateTime(args[++i]);
      if (!now) {
        err << "morva: --now wants \"YYYY-MM-DD HH:MM:SS\", not \"" << args[i] << "\"\n";
        return 2;
      }
    } else if (word.size() > 1 && word[0] == '-') {
      err << "morva: unknown option " << word << "\n";
      return 2;
    } else if (!file) {
      file = word;
    } else {
      err << "morva: report takes one design file, not also " << word << "\n";
      return 2;
    }
  }
  if (!file) {
    err << "morva: usage: morva report FILE [--now \"YYYY-MM-DD HH:MM:SS\"] [--raw]\n";
    return 2;
  }

  DesignRecord record;
  DesignFlags flags;
  MemoryPrinterChannel printer;
  try {
    ReadDesignFile(record, flags, *file);
    RunPlotAnalysis(record, flags, false);
    PrintDocumentation(record, printer, now ? *now : LocalNow().at);
  } catch (const RunError& failure) {
    err << BatchErrorLine(failure.code) << "\n";
    return 3;
  }
  out << (raw ? printer.bytes : DocumentationText(printer.bytes));
  return 0;
}

}  // namespace morva
