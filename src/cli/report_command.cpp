// `morva report FILE [--now "YYYY-MM-DD HH:MM:SS"] [--raw]`: loads a design
// file as the load dialogue does, analyses it as the Bode plot does and
// prints the documentation report: its text lines, or with --raw the bytes
// the printer would receive.

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>

#include "cli/batch_command.h"
#include "files/design_file.h"
#include "files/documentation.h"
#include "files/memory_channel.h"
#include "platform/date_time.h"
#include "platform/run_error.h"
#include "plots/design_runs.h"

namespace morva {

namespace {

// An empty `now` means the local time, which is read when the report is printed and not when the
// options are parsed.
struct ReportOptions {
  std::string file;
  std::optional<DateTime> now;
  bool raw = false;
};

// The report is collected in memory and sent to `out` only after all steps have succeeded, so a
// run-time error leaves no partial report there.
int RunReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  DesignRecord record;
  DesignFlags flags;
  MemoryPrinterChannel printer;
  try {
    ReadDesignFile(record, flags, options.file);
    // Brings the record's figures up to date before they are printed. The returned run is dropped,
    // so its warnings are not shown by this command.
    RunPlotAnalysis(record, flags, false);
    PrintDocumentation(record, printer, options.now ? *options.now : LocalNow().at);
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  // Both forms come from the same printed bytes; without --raw they are converted to text lines.
  out << (options.raw ? printer.bytes : DocumentationText(printer.bytes));
  return 0;
}

}  // namespace

BatchCommand AddReportCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "report",
      "Print the documentation report of a design file, as Shift+F1 on the results page prints "
      "it");
  app->footer(
      "Example:\n"
      "  morva report TEST --now \"2026-12-24 10:30:00\"\n");
  auto options = std::make_shared<ReportOptions>();
  app->add_option("FILE", options->file,
                  "The design file as typed in the program, without .MRV (TEST reads TEST.MRV)")
      ->type_name("")
      ->required();
  // The text is parsed twice: the check refuses what ParseDateTime cannot read, and the callback
  // then stores the result.
  app->add_option_function<std::string>(
         "--now", [options](const std::string& text) { options->now = ParseDateTime(text); },
         "The date and time of the report's header (the local time by default)")
      ->type_name("\"YYYY-MM-DD HH:MM:SS\"")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            if (ParseDateTime(text)) return {};
            return "wants \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\"";
          },
          ""));
  app->add_flag("--raw", options->raw,
                "Print the bytes the printer would receive (reset, lines, form feed)");
  // The captured pointer keeps the options alive until the command runs, after this function has
  // returned.
  return {app, [options](std::ostream& out, std::ostream& err) {
            return RunReport(*options, out, err);
          }};
}

}  // namespace morva
