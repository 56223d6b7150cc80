// `morva plot bode|step`: the plot screens as pictures and as data, drawn by
// the same code as the interactive program's (cli/plot_drawing.h), written
// as cli/plot_output.h says. Here: the command's options and their checks.

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/options.h"
#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "cli/plot_drawing.h"
#include "cli/plot_output.h"
#include "design/warnings.h"
#include "platform/run_error.h"
#include "screens/bode_plot.h"

namespace morva {

namespace {

// The options as typed, filled while the command line is parsed and read by RunPlot afterwards.
// `request` receives the kind, the file, the engine inputs and the grid line directly; the whole
// numbers wait here as long long until RunPlot copies them over. The two option lists point at
// options the CLI::App owns and serve only to ask which of them were typed.
struct PlotOptions {
  PlotRequest request;
  std::vector<CLI::Option*> design_options;
  std::vector<CLI::Option*> needed_options;
  long long range = 120;
  // Empty means that the window the plot chooses on entry is kept.
  std::optional<long long> decade;
  std::string output;
  long long scale = 1;
};

// Checks what depends on several options at once, then draws, writes and reports, in that order.
// Bad combinations end in BadInput before anything is drawn; a RunError from drawing or writing
// ends in RunTimeFailure with its code.
int RunPlot(const PlotOptions& o, const CLI::App& app, std::ostream& err) {
  if (o.request.file) {
    // A design comes either from a file or from options, so one typed design option beside --file
    // is refused by name instead of being ignored.
    for (const CLI::Option* option : o.design_options) {
      if (option->count() > 0) {
        return BadInput(err, app, "option --file goes without " + option->get_name());
      }
    }
  } else {
    // Whether these are needed depends on --file, which is known only once the whole line is
    // parsed. The first one left out is named in the message.
    for (const CLI::Option* option : o.needed_options) {
      if (option->count() == 0) {
        return BadInput(err, app, "missing option --file or " + option->get_name());
      }
    }
  }
  // The parsed options are const, so the numbers go into a copy. The narrowing to int loses
  // nothing: the parser's limits keep the range within 300 and the exponent within -1 to 9.
  PlotRequest request = o.request;
  request.range = static_cast<int>(o.range);
  if (o.decade) request.decade = static_cast<int>(*o.decade);
  // Declared outside both try blocks because WritePlot reads the screen and the samples that
  // DrawPlot leaves in it.
  PlotDrawing drawing;
  try {
    DrawPlot(request, drawing);
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  try {
    WritePlot(drawing, request.kind, o.output, static_cast<int>(o.scale));
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  // Reached only when the file has been written, so a failed run reports its error without these
  // lines. Warnings leave the exit status at 0.
  for (int code : drawing.run.warnings) {
    err << "morva plot: warning: " << WarningText(code) << "\n";
  }
  return 0;
}

// A validator that takes any of `words` in any case. The entries of `words` must be in lower case,
// since only the typed word is lowered: "TOP" becomes "top" and matches, but an entry "TOP" could
// never match. The typed word itself is not changed, so the callbacks lower it again.
CLI::Validator WordCheck(std::vector<std::string> words, std::string wanted) {
  return CLI::Validator(
      [words, wanted](std::string& word) -> std::string {
        for (const std::string& w : words) {
          if (LowerCase(word) == w) return {};
        }
        return "wants " + wanted + ", not \"" + word + "\"";
      },
      "");
}

}  // namespace

// Registers the subcommand and returns it with the function that runs it. Parsing fills the shared
// PlotOptions; the returned function reads them later.
BatchCommand AddPlotCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "plot",
      "Draw the Bode plot or the step response of a design as the plot screens show it, "
      "into a PNG picture or a CSV table of the curves");
  app->footer(
      "The design is that of a design file (--file, as the load dialogue reads it) or\n"
      "the options of analyze (as old design entry takes it). FILE ending in .png\n"
      "receives the screen as drawn, with the colours of MORVA.CFG in the current\n"
      "folder; FILE ending in .csv one line per sample: for the Bode plot the\n"
      "frequency and each curve in dB (the phase margin in degrees) with the markers\n"
      "found on the sample, the marker frequencies in the commented header; for the\n"
      "step response the time and both curves in degrees. Warnings of the drawing\n"
      "are named on the standard error.\n"
      "\n"
      "Examples:\n"
      "  morva plot bode --file TEST --range 60 --offset TOP -o bode.png\n"
      "  morva plot step --loop passive --detector 5 --r1 15000 --c1 0.047E-6 \\\n"
      "                  --r2 1000 --kv 5000000 --kd 0.796 --ka 10 --n 400 \\\n"
      "                  --fr 500000 -o step.csv\n");
  // Shared because the callbacks and the returned function outlive this call. Some helpers below
  // keep plain references into the object, and those stay valid as long as one of the lambdas
  // holds it.
  auto o = std::make_shared<PlotOptions>();
  app->add_option_function<std::string>(
         "KIND",
         [o](const std::string& word) {
           // A plain two-way choice is enough, as the check below lets only "bode" and "step"
           // through.
           o->request.kind = LowerCase(word) == "step" ? PlotKind::Step : PlotKind::Bode;
         },
         "bode (the Bode plot) or step (the step response)")
      ->type_name("")
      ->check(WordCheck({"bode", "step"}, "bode or step"))
      ->required();
  app->add_option_function<std::string>(
         "--file", [o](const std::string& name) { o->request.file = name; },
         "The design file as typed in the program, without .MRV")
      ->type_name("NAME");
  o->needed_options = AddEngineOptions(*app, o->request.engine, EngineCommand::Analyze, false);
  // The options that --file excludes. get_option throws for a name that is not registered, so this
  // loop must follow AddEngineOptions and its names must match the ones added there.
  for (const char* name : {"--loop", "--detector", "--r1", "--c1", "--r2", "--kv", "--kd", "--ka",
                           "--ko", "--n", "--fr"}) {
    o->design_options.push_back(app->get_option(name));
  }
  AddWholeNumberOption(*app, "--range", o->range, 30, 300,
                       "The Bode plot's magnitude range in dB, a multiple of 30 (120 by default)",
                       "R")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // 60 leaves no remainder and passes; 45 leaves 15 and is refused. The message repeats
            // the limits 30 and 300 given to AddWholeNumberOption above, so they change together.
            if (std::stoll(text) % 30 == 0) return {};
            return "wants a multiple of 30 from 30 to 300, not \"" + text + "\"";
          },
          ""));
  app->add_option_function<std::string>(
         "--offset",
         [o](const std::string& word) {
           const std::string w = LowerCase(word);
           // Only "middle" can reach the last branch; its 161 is also the default in PlotRequest,
           // so typing MIDDLE equals leaving the option out.
           o->request.offset = w == "top" ? kBodeTop : w == "bottom" ? kBodeBottom : 161;
         },
         "The grid line of 0 dB on the Bode plot (MIDDLE by default)")
      ->type_name("TOP|MIDDLE|BOTTOM")
      ->check(WordCheck({"top", "middle", "bottom"}, "TOP, MIDDLE or BOTTOM"));
  app->add_option_function<std::string>(
         "--decade", [o](const std::string& text) { o->decade = std::stoll(text); },
         "The decade exponent D of the Bode plot's window, 10^(D-3) to 10^(D+1) Hz (by "
         "default from the bandwidth, as on entering the plot)")
      ->type_name("-1..9")
      ->check(WholeNumberCheck(-1, 9));
  app->add_option("-o", o->output, "The file to write: NAME.png or NAME.csv")
      ->type_name("FILE")
      ->required()
      ->check(CLI::Validator(
          [](std::string& path) -> std::string {
            // The same function later chooses the format in WritePlot, where a name of neither
            // kind would be written as a table. This check keeps such names from getting that far.
            if (OutputKindOf(path)) return {};
            return "wants a file name ending in .png or .csv, not \"" + path + "\"";
          },
          ""));
  AddWholeNumberOption(*app, "--scale", o->scale, 1, 8,
                       "Each screen pixel as N by N pixels of the picture (1 by default)", "N");
  // The output stream goes unused: the result is the file, and messages go to the error stream.
  return {app, [o, app](std::ostream&, std::ostream& err) { return RunPlot(*o, *app, err); }};
}

}  // namespace morva
