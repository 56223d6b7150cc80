// `morva analyze` and `morva synthesize`: the two design roads of the
// interactive program up to its results screen, the second with the
// components replaced by standard values on request.

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <sstream>

#include "app/options.h"
#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "design/checked_math.h"
#include "design/standard_series.h"
#include "files/design_file.h"
#include "platform/run_error.h"
#include "plots/design_runs.h"

namespace morva {
namespace {

// The options of synthesize that analyze has not.
struct SeriesOptions {
  // Empty unless --series was given; RunDesignCommand makes the standard design exactly when it
  // holds a value.
  std::optional<StandardSeries> resistors;
  // The name here must be one that FindStandardSeries knows, for the result is dereferenced at
  // once.
  StandardSeries capacitor = *FindStandardSeries("E12");
};

// The option callbacks write into this object by reference, so it must stay at its address until
// the command line is parsed.
struct DesignCommandOptions {
  EngineOptions engine;
  SeriesOptions series;
};

constexpr const char* kAnalyzeExample =
    "Example:\n"
    "  morva analyze --loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 \\\n"
    "                --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000\n";

constexpr const char* kSynthesizeExample =
    "Example:\n"
    "  morva synthesize --loop active --detector 1 --bw 10000 --df 0.707 \\\n"
    "                   --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 \\\n"
    "                   --fr 500000 --series E24\n";

// An empty string tells CLI11 that the word passes; other text is the complaint. The check runs
// before the option's callback, so a callback may dereference the result of the same lookup.
CLI::Validator SeriesCheck() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        if (FindStandardSeries(name)) return {};
        return "wants E6, E12, E24, E48, E96 or E192, not \"" + name + "\"";
      },
      "");
}

// The options of both commands as the command line takes them.
void AddDesignOptions(CLI::App& app, DesignCommandOptions& o, EngineCommand command) {
  AddEngineOptions(app, o.engine, command);
  // Analyze has none of these options, so its resistor series stays empty and it cannot reach the
  // standard design.
  if (command == EngineCommand::Synthesize) {
    app.add_flag("--adjust-gains", o.engine.adjust_gains,
                 "Answer every gain-margin warning by raising KO or KA to reach 20 dB, as F10 "
                 "does (Enter otherwise)");
    // The handle is kept because --c-series below depends on this option: without --series the
    // capacitor series would be accepted and then have no effect.
    CLI::Option* series =
        app.add_option_function<std::string>(
               "--series",
               [&o](const std::string& name) { o.series.resistors = FindStandardSeries(name); },
               "Replace R1, C1 and R2 by the nearest standard values (on a logarithmic scale, "
               "ties to the lower one) of this series for the resistors, analyse them as an old "
               "design and show both designs side by side")
            ->type_name("E6|E12|E24|E48|E96|E192")
            ->check(SeriesCheck());
    app.add_option_function<std::string>(
           "--c-series",
           [&o](const std::string& name) { o.series.capacitor = *FindStandardSeries(name); },
           "The series for C1 (E12 by default)")
        ->type_name("E6|...|E192")
        ->check(SeriesCheck())
        ->needs(series);
  }
  app.add_flag("--json", o.engine.json, "Print one JSON object instead of the table");
  app.add_option_function<std::string>(
         "--save", [&o](const std::string& name) { o.engine.save_name = name; },
         command == EngineCommand::Analyze
             ? "Save the design as the design file NAME.MRV (upper-cased)"
             : "Save the design as the design file NAME.MRV (upper-cased); with --series the "
               "standard design")
      ->type_name("NAME");
}

// The standard design: the loop of the synthesis with R1, C1 and R2 the
// nearest standard values, in a fresh record as old design entry holds it.
DesignRecord StandardDesign(const DesignRecord& ideal, const SeriesOptions& series) {
  // BW, W3 and DF are not copied: they described the ideal loop, and this record is analysed from
  // its components instead.
  DesignRecord s;
  s.loop_type = ideal.loop_type;
  s.detector_type = ideal.detector_type;
  s.KV = ideal.KV;
  s.KD = ideal.KD;
  s.KA = ideal.KA;
  s.KO = ideal.KO;
  s.N = ideal.N;
  s.FR = ideal.FR;
  // The caller must have checked that a resistor series was chosen. With E24 an R1 of 15200
  // becomes 15000, nearer than 16000; with E12 a C1 of 0.05E-6 becomes 0.047E-6.
  s.R1 = checked::Store(NearestStandardValue(ideal.R1, *series.resistors));
  s.C1 = checked::Store(NearestStandardValue(ideal.C1, series.capacitor));
  s.R2 = checked::Store(NearestStandardValue(ideal.R2, *series.resistors));
  return s;
}

// Takes the parsed options through the whole run: inputs into a record, the design, the output
// text, the file, the printing. Gives 0, or 3 when a step throws a RunError.
int RunDesignCommand(const DesignCommandOptions& o, std::ostream& out, std::ostream& err) {
  const EngineOptions& options = o.engine;
  DesignRecord record;
  DesignFlags flags;
  try {
    // This stands inside the try because a typed number can overflow when stored, which is a
    // run-time failure and not bad input.
    StoreInputs(options, record);
    // StoreInputs has already put the value of --r2, or its default, in record.R2, which serves
    // here as the chosen R2.
    const DesignRun run = options.command == EngineCommand::Analyze
                              ? RunOldDesign(record, flags)
                              : RunNewDesign(record, flags, record.R2, options.adjust_gains);
    // The table scales values into their units, which can overflow: nothing
    // is saved or printed unless the whole output was made.
    std::ostringstream text;
    // With --series this is turned to the standard design. That record is declared outside the if
    // block so that the pointer still holds when the file is written.
    const DesignRecord* saved = &record;
    DesignRecord standard;
    if (o.series.resistors) {
      standard = StandardDesign(record, o.series);
      // The second analysis gets flags of its own, so nothing the first run set in its flags
      // carries over.
      DesignFlags standard_flags;
      const DesignRun standard_run = RunOldDesign(standard, standard_flags);
      const StandardComparison comparison{
          record, run, standard, standard_run, o.series.resistors->name, o.series.capacitor.name};
      if (options.json) {
        WriteStandardJson(text, comparison);
      } else {
        WriteStandardTable(text, comparison);
      }
      saved = &standard;
    } else if (options.json) {
      WriteDesignJson(text, record, run);
    } else {
      WriteDesignTable(text, record, run);
    }
    // The file is written before anything is printed: if that throws a RunError, the error line
    // appears without a result that looks complete.
    if (options.save_name) WriteDesignFile(*saved, *options.save_name);
    out << text.str();
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  return 0;
}

BatchCommand AddDesignCommand(CLI::App& root, EngineCommand command) {
  const bool analyze = command == EngineCommand::Analyze;
  CLI::App* app =
      analyze ? root.add_subcommand("analyze",
                                    "Analyse a loop from its components R1, C1 and R2, as an old "
                                    "design: every figure of the results screen")
              : root.add_subcommand("synthesize",
                                    "Design the loop filter for a wanted bandwidth and damping "
                                    "factor, as a new design, then analyse it");
  app->footer(analyze ? kAnalyzeExample : kSynthesizeExample);
  // The callbacks refer to this object and the returned function shares its ownership. The
  // BatchCommand must therefore be kept through the parse, or the callbacks would write to freed
  // memory.
  auto options = std::make_shared<DesignCommandOptions>();
  AddDesignOptions(*app, *options, command);
  return {app, [options](std::ostream& out, std::ostream& err) {
            return RunDesignCommand(*options, out, err);
          }};
}

}  // namespace

BatchCommand AddAnalyzeCommand(CLI::App& root) {
  return AddDesignCommand(root, EngineCommand::Analyze);
}

BatchCommand AddSynthesizeCommand(CLI::App& root) {
  return AddDesignCommand(root, EngineCommand::Synthesize);
}

}  // namespace morva
