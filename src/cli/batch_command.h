#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

// What the batch commands share: their place on the command line, and the
// checks and lines of their options.
namespace morva {

// A batch command as the command line knows it: its subcommand, whose
// options put their values where `run` finds them, and `run`, called once
// the whole command line has been parsed. `run` writes its results to `out`
// and its one-line complaints to `err` and returns the exit status: 0 done,
// 2 bad input, 3 a run-time failure ("morva: error N: MESSAGE").
struct BatchCommand {
  CLI::App* app = nullptr;
  std::function<int(std::ostream& out, std::ostream& err)> run;
};

BatchCommand AddAnalyzeCommand(CLI::App& root);
BatchCommand AddSynthesizeCommand(CLI::App& root);
BatchCommand AddReportCommand(CLI::App& root);
BatchCommand AddDumpCommand(CLI::App& root);
BatchCommand AddToleranceCommand(CLI::App& root);
BatchCommand AddPlotCommand(CLI::App& root);
BatchCommand AddAcquireCommand(CLI::App& root);
BatchCommand AddJitterCommand(CLI::App& root);
BatchCommand AddNoiseCommand(CLI::App& root);

// A complaint about the words of a command line as its one line shows it:
// control bytes as "\xHH", and each word the user gave to the parser `app`
// belongs to shown where it appears as ShowWord shows a refused word (at
// most 60 columns, a longer one cut to 57 and "...", its control
// characters and bytes that are no UTF-8 as "\xHH"), however long it was.
std::string ShownProblem(const CLI::App& app, const std::string& problem);

// Writes "morva COMMAND: PROBLEM" as one line (control bytes shown as
// "\xHH") and gives status 2. It does not shorten the words of PROBLEM: a
// parser complaint goes through ShownProblem first, and a file's name is
// given as ShowWord shows it up to kShownPathColumns.
int BadInput(std::ostream& err, const CLI::App& command, const std::string& problem);

// Writes the run-time failure line of error `code` and gives status 3.
int RunTimeFailure(std::ostream& err, int code);

// The status of a command that has run with `status`: a run-time failure
// when what it wrote to `out` did not all get there (61 on a full disk, 57
// otherwise), since a table lost on its way is no success.
int FinishOutput(std::ostream& out, std::ostream& err, int status);

// A decimal number as the batch commands take it: an optional sign, digits
// with an optional point, an optional exponent; "inf" and "nan" are not
// numbers. A number beyond 64-bit range is still one (it overflows or
// underflows when stored, as a smaller excess does).
std::optional<double> ParseNumber(const std::string& text);

// The check of a number option's words: "wants a number, not "WORD""
// when it fails. The whole-number check is the interactive options'
// (app/options.h).
CLI::Validator NumberCheck();

// `text` with its ASCII letters in lower case, for words of options that
// may come in any case.
std::string LowerCase(std::string text);

// A number option: `into` takes the value of the last one given.
CLI::Option* AddNumberOption(CLI::App& app, const std::string& name, double& into,
                             const std::string& help, const std::string& unit);

// A whole number from `lowest` to `highest`, checked by WholeNumberCheck.
CLI::Option* AddWholeNumberOption(CLI::App& app, const std::string& name, long long& into,
                                  long long lowest, long long highest, const std::string& help,
                                  const std::string& unit);

}  // namespace morva
