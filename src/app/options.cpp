/*
 * Declares the window, printer and headless options on a CLI11 parser and turns whatever is wrong
 * with a command line into one short message. AddInteractiveOptions comes before parsing, which
 * then writes the values straight into the caller's CommandLine. The parsed app is afterwards
 * asked which options were given, whether they go together and which words were left over. An
 * error the parser throws goes through ParseProblem instead, which rewrites it in the same
 * wording.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

#include "platform/control_bytes.h"
#include "platform/date_time.h"

namespace morva {

namespace {

constexpr const char* kWindowGroup = "Window";
constexpr const char* kHeadlessGroup = "Headless session";
constexpr const char* kPrinterGroup = "Printers";

// Has to list the same names as AddInteractiveOptions: an option added there but not here goes
// unnoticed by AnyInteractiveOption.
constexpr const char* kInteractiveOptions[] = {"--scale",  "--aspect", "--fullscreen", "--mute",
                                               "--home",   "--lpt1",   "--lpt2",       "--headless",
                                               "--script", "--out",    "--now"};

// Counts occurrences rather than comparing values, so an option given with its default value still
// counts. A name the app does not have is simply not given.
bool Given(const CLI::App& app, const char* name) {
  const CLI::Option* option = app.get_option_no_throw(name);
  return option != nullptr && option->count() > 0;
}

// The text after the first `prefix` in a complaint of the parser, up to the
// next blank, or nothing.
std::optional<std::string> WordAfter(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + prefix.size();
  // With no further blank, find gives npos and substr takes the rest: "--a requires --b" with the
  // prefix " requires " yields "--b".
  return text.substr(from, text.find(' ', from) - from);
}

}  // namespace

// The validator follows the CLI11 convention: an empty string accepts the text, anything else is
// the complaint. The bounds are captured by value because the validator is used after this call
// has returned.
CLI::Validator WholeNumberCheck(long long lowest, long long highest) {
  return CLI::Validator(
      [lowest, highest](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        // from_chars takes no leading blank or plus sign and reports overflow in ec. The test of
        // ptr refuses trailing characters: "4x" gives the value 4 but stops at the x.
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (!text.empty() && ec == std::errc{} && ptr == end && value >= lowest &&
            value <= highest) {
          return {};
        }
        // Starts with "wants" so that it reads on from the option's name when ParseProblem joins
        // the two.
        return "wants a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + ", not \"" + text + "\"";
      },
      "");
}

// The callbacks and bound variables refer to line itself, so it must live until the app has
// parsed. The checks run before the callbacks, so the stoi for --scale only sees a whole number
// from 1 to 8.
void AddInteractiveOptions(CLI::App& app, CommandLine& line) {
  app.add_option_function<std::string>(
         "--scale", [&line](const std::string& text) { line.window.scale = std::stoi(text); },
         "Each screen pixel as N by N window pixels (1 to 8; 2 by default, less when the "
         "desktop is smaller)")
      ->type_name("N")
      ->check(WholeNumberCheck(1, 8))
      ->group(kWindowGroup);
  app.add_flag("--aspect", line.window.aspect_4_3,
               "Stretch the picture to the 4:3 shape of the original monitor")
      ->group(kWindowGroup);
  app.add_flag("--fullscreen", line.window.fullscreen, "Start full screen (Alt+Enter toggles)")
      ->group(kWindowGroup);
  app.add_flag("--mute", line.window.mute, "Keep the bell silent")->group(kWindowGroup);
  app.add_flag("--home", line.home,
               "Work in the folder MORVA of your documents (or home) folder instead of the "
               "current one: made when missing, with the default DISPLAY.CFG and MORVA.CFG "
               "copied in where they are missing, as the desktop menu starts it")
      ->group(kWindowGroup);
  app.add_option("--lpt1", line.options.printers.lpt1,
                 "The file or device printer port LPT1 writes to (LPT1.PRN by default), or "
                 "'|COMMAND' to send each print job to a command's standard input")
      ->type_name("PATH")
      ->group(kPrinterGroup);
  app.add_option("--lpt2", line.options.printers.lpt2,
                 "The file or device printer port LPT2 writes to (LPT2.PRN by default), or "
                 "'|COMMAND' to send each print job to a command's standard input")
      ->type_name("PATH")
      ->group(kPrinterGroup);
  app.add_flag("--headless", line.headless, "Replay a key script without a window")
      ->group(kHeadlessGroup);
  app.add_option("--script", line.script, "The key script to replay")
      ->type_name("FILE")
      ->group(kHeadlessGroup);
  app.add_option("--out", line.out_dir,
                 "The folder that receives the snapshots, made when it does not exist "
                 "(the current folder by default)")
      ->type_name("DIR")
      ->group(kHeadlessGroup);
  app.add_option_function<std::string>(
         "--now", [&line](const std::string& text) { line.now = ParseDateTime(text); },
         "The date and time the program reads, fixed")
      ->type_name("\"YYYY-MM-DD HH:MM:SS\"")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            if (ParseDateTime(text)) return {};
            return "wants \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\"";
          },
          ""))
      ->group(kHeadlessGroup);
}

bool AnyInteractiveOption(const CLI::App& app) {
  return std::any_of(std::begin(kInteractiveOptions), std::end(kInteractiveOptions),
                     [&app](const char* name) { return Given(app, name); });
}

std::optional<std::string> InteractiveProblem(const CLI::App& app, const CommandLine& line) {
  if (!line.headless) {
    // The first of these given is the one reported: --out without --headless gives "option --out
    // goes with --headless".
    for (const char* lone : {"--script", "--out", "--now"}) {
      if (Given(app, lone)) return std::string("option ") + lone + " goes with --headless";
    }
  }
  if (line.headless && !Given(app, "--script")) return "--headless needs --script FILE";
  return std::nullopt;
}

std::string ParseProblem(const CLI::Error& error) {
  // The parser's own complaints, said as the rest of the program says them.
  const std::string text = error.what();
  std::string problem = text;
  // Without a colon, name is the whole text; the size comparisons below then fail and the parser's
  // own words stay. With one, "--scale: wants a whole number ..." becomes "option --scale wants a
  // whole number ...": the colon is dropped and the blank after it kept.
  const std::string name = text.substr(0, text.find(':'));
  const bool named = !name.empty() && name[0] == '-' && name.size() < text.size();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && named) {
    problem = "option " + name + " needs a value";
  } else if (dynamic_cast<const CLI::ValidationError*>(&error) && name.size() < text.size()) {
    // The checks of the program's options and words say "wants ..., not ...".
    problem = (named ? "option " : "") + name + text.substr(name.size() + 1);
  } else if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    const std::string suffix = " is required";
    // Asking for more than the suffix keeps what from being empty, so what[0] exists. "--a is
    // required" becomes "missing option --a", and "FILE is required" becomes "missing FILE".
    if (text.size() > suffix.size() && text.ends_with(suffix)) {
      const std::string what = text.substr(0, text.size() - suffix.size());
      problem = (what[0] == '-' ? "missing option " : "missing ") + what;
    }
  } else if (dynamic_cast<const CLI::RequiresError*>(&error)) {
    if (const auto other = WordAfter(text, " requires ")) {
      // "--a requires --b" becomes "option --a goes with --b".
      problem = "option " + text.substr(0, text.find(' ')) + " goes with " + *other;
    }
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    if (const auto other = WordAfter(text, " excludes ")) {
      problem = "option " + text.substr(0, text.find(' ')) + " goes without " + *other;
    }
  }
  // Done last so that it covers each branch, as the message can quote text typed by the user.
  return ShowControlBytes(problem);
}

std::optional<std::string> LeftOverProblem(const CLI::App& app, const std::string& unexpected) {
  for (const std::string& word : app.remaining()) {
    if (word == "--") continue;
    // A lone "-" counts as a word, not an option. Only the first leftover is reported: "-x" as an
    // unknown option, other words after the caller's own phrase in unexpected.
    const bool option = word.size() > 1 && word[0] == '-';
    return ShowControlBytes((option ? "unknown option " : unexpected + " ") + word);
  }
  return std::nullopt;
}

}  // namespace morva
