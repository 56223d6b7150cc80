#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"
#include "program/program.h"

namespace CLI {
class App;
class Error;
class Validator;
}  // namespace CLI

namespace morva {

// The interactive program's command line: the window's options and those of
// a headless session. The batch commands add theirs beside them
// (cli/command_line.h).
struct CommandLine {
  bool home = false;  // work in the user's MORVA folder (platform/home_folder.h)
  bool headless = false;
  std::string script;
  std::string out_dir = ".";
  std::optional<DateTime> now;
  Options options;
  WindowOptions window;
};

// The check of a whole-number option, for the interactive options and the
// batch commands alike: "wants a whole number from LOWEST to HIGHEST, not
// "WORD"" when the word is not one in that range (no sign but a minus, no
// blanks, no point).
CLI::Validator WholeNumberCheck(long long lowest, long long highest);

// Adds the interactive program's options to `app`, which puts their values
// into `line` as it parses: --scale, --aspect, --fullscreen, --mute, --home,
// --lpt1 and --lpt2, and --headless, --script, --out and --now. `line` must
// outlive the parse.
void AddInteractiveOptions(CLI::App& app, CommandLine& line);

// Whether any of those options was given to the parse just made.
bool AnyInteractiveOption(const CLI::App& app);

// The rules between them once parsed: --script, --out and --now go with
// --headless only (without it they would be dropped unseen: the window reads
// no script, writes no snapshots and shows the real time), and --headless
// needs --script. The line that says what is wrong, or nothing.
std::optional<std::string> InteractiveProblem(const CLI::App& app, const CommandLine& line);

// The one line that says what is wrong with a refused command line, from
// the parser's complaint ("unknown option --bogus", "option --fr needs a
// value", "missing option --loop"), control bytes shown as "\xHH".
std::string ParseProblem(const CLI::Error& error);

// The line for the first word a parse could not place, when there is one:
// "unknown option --bogus" for an option, `unexpected` and the word for any
// other ("unknown command analyse").
std::optional<std::string> LeftOverProblem(const CLI::App& app, const std::string& unexpected);

}  // namespace morva
