// The command line of `morva`: the interactive program's options and the batch
// commands on one parser, with the help, the version and the one line of bad
// input.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

#include "cli/batch_command.h"
#include "cli/build_info.h"
#include "cli/commands.h"
#include "design/program_title.h"
#include "platform/run_error.h"

namespace morva {

namespace {

constexpr const char* kFooter =
    "Without a command MORVA opens its window (or, with --headless, replays a key\n"
    "script). Each command has its own --help, for example: morva analyze --help\n"
    "\n"
    "Exit status: 0 done, 1 no display for the window, 2 bad input (one line naming\n"
    "the option), 3 a run-time failure (\"morva: error N: MESSAGE\").\n"
    "\n"
    "Examples:\n"
    "  morva --scale 3\n"
    "  morva --headless --script keys.script --out snaps --now \"2026-12-24 10:30:00\"\n";

// Option and subcommand descriptions wrap at 79 - 30 = 49 characters, the room left to the right
// of the name column. A change to either constant moves that limit, since the formatter works it
// out from both.
constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kHelpColumn = 30;

// Words filled into lines of at most `width` characters.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // After the last blank, find gives npos, and min turns that into the text's size. The last
    // word then ends with the text, and `at` lands one past it, which stops the loop.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // The 1 counts the blank before the word: with width 49 and 45 characters on the line, a word
    // of 4 makes 50 and starts a new line. A word longer than the width is not cut but gets a line
    // to itself, and the test for line > 0 keeps an empty line from being put before it.
    if (line > 0 && line + 1 + word.size() > width) {
      out += "\n";
      line = 0;
    } else if (line > 0) {
      out += " ";
      ++line;
    }
    out += word;
    line += word.size();
    at = end + 1;
  }
  return out;
}

// The help in lines of a terminal's width: descriptions wrap in their
// column.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    column_width(kHelpColumn);
    label("SUBCOMMAND", "COMMAND");
  }
  std::string make_description(const CLI::App* app) const override {
    const std::string description = app->get_description();
    return description.empty() ? "" : Wrapped(description, kHelpWidth) + "\n\n";
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(option->get_description(), kHelpWidth - kHelpColumn);
  }
  std::string make_subcommand(const CLI::App* sub) const override {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true),
                             Wrapped(sub->get_description(), kHelpWidth - kHelpColumn),
                             kHelpColumn);
    return out.str();
  }
};

std::string VersionText() {
  return std::string("morva ") + kProgramVersion + " (commit " + kBuildCommit + ")";
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const InteractiveRun& interactive) {
  CLI::App root(
      "MORVA designs the loop filter of a second-order phase-locked loop, in its window or "
      "with the batch commands below.",
      "morva");
  // A subcommand takes over its parent's settings at the moment it is added, so these calls must
  // come before the Add...Command calls below. Allowing extras makes the parser keep words it
  // cannot place instead of throwing, which leaves them to LeftOverProblem after the parse.
  root.allow_extras();
  root.require_subcommand(0, 1);
  // This applies to options added from here on: with "--scale 2 --scale 3" the 3 counts, and the
  // repeat is no error.
  root.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  root.formatter(std::make_shared<HelpFormatter>());
  root.set_help_flag("-h,--help", "Print this help and exit");
  root.set_version_flag("--version", VersionText(), "Print the version and the build's commit");
  root.footer(kFooter);
  CommandLine line;
  AddInteractiveOptions(root, line);

  // The `app` pointers belong to `root`, so this array is of use only while `root` lives.
  const BatchCommand commands[] = {
      AddAnalyzeCommand(root), AddSynthesizeCommand(root), AddReportCommand(root),
      AddDumpCommand(root),    AddToleranceCommand(root),  AddPlotCommand(root),
      AddAcquireCommand(root), AddJitterCommand(root),     AddNoiseCommand(root),
  };
  for (const BatchCommand& command : commands) command.app->group("Commands");
  const BatchCommand* chosen = nullptr;
  try {
    // This overload of parse takes the words last to first, hence the reverse iterators: "dump
    // a.png" goes in as "a.png", "dump".
    root.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    // Help and version requests are thrown as kinds of CLI::Error, so their handlers must stay
    // ahead of the general one, or they would end as bad input. Once a command has been entered,
    // help() of the root gives that command's help.
    out << root.help();
    return FinishOutput(out, err, 0);
  } catch (const CLI::CallForVersion&) {
    out << VersionText() << "\n";
    return FinishOutput(out, err, 0);
  } catch (const CLI::Error& error) {
    // A command counts as parsed as soon as the parser enters it, even if one of its own options
    // then fails, so the complaint can still name it.
    for (const BatchCommand& command : commands) {
      if (command.app->parsed()) chosen = &command;
    }
    if (chosen) return BadInput(err, *chosen->app, ShownProblem(root, ParseProblem(error)));
    err << "morva: " << ShownProblem(root, ParseProblem(error)) << "\n";
    return 2;
  }
  // At most one command can match here, because require_subcommand(0, 1) turns away a second one
  // during the parse.
  for (const BatchCommand& command : commands) {
    if (command.app->parsed()) chosen = &command;
  }
  if (chosen) {
    if (const auto left_over = LeftOverProblem(*chosen->app, "unexpected argument")) {
      return BadInput(err, *chosen->app, ShownProblem(root, *left_over));
    }
    // Options written before the command are parsed by the root without complaint, so "morva
    // --scale 3 dump a.png" is refused here with status 2, before the command has run.
    if (AnyInteractiveOption(root)) {
      return BadInput(err, *chosen->app,
                      "the window's and the headless session's options go without a command");
    }
    int status = 0;
    // The name before "::" is looked up among namespaces and types only, so the stream parameter
    // `err` does not hide the namespace of the error codes.
    try {
      status = chosen->run(out, err);
    } catch (const std::bad_alloc&) {
      // A command too big for the memory there is (a spread of millions
      // of designs on a small machine) fails as the screens do.
      status = RunTimeFailure(err, err::kOutOfMemory);
    }
    return FinishOutput(out, err, status);
  }
  // Without a command, a word left over is reported as an unknown command, and this goes ahead of
  // complaints about the interactive options' values. Only when both checks find nothing does the
  // interactive program start.
  std::optional<std::string> problem = LeftOverProblem(root, "unknown command");
  if (!problem) problem = InteractiveProblem(root, line);
  if (problem) {
    err << "morva: " << ShownProblem(root, *problem) << "\n";
    return 2;
  }
  return interactive(line);
}

}  // namespace morva
