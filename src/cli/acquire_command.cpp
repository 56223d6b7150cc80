// `morva acquire`: will the loop lock, and how long will it take. A run of
// the acquisition simulation from an offset and a starting phase, and on
// request the limits found by bisection, beside the closed-form FL and FP.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "design/number_format.h"
#include "files/design_file.h"
#include "platform/batch/batch_backend.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/replace_file.h"
#include "platform/run_error.h"
#include "plots/acquisition.h"
#include "plots/design_runs.h"
#include "screens/acquisition_screen.h"

namespace morva {

namespace {

using Json = nlohmann::ordered_json;

// The values of one parse, filled by the callbacks that AddAcquireCommand registers and read by
// RunAcquire. An empty optional means that the option was not given, which keeps an explicit 0
// apart from a default.
struct AcquireOptions {
  std::optional<std::string> file;
  EngineOptions engine;
  // Options that may not stand beside --file, which supplies the whole design. The pointers belong
  // to the CLI::App and are kept for their counts.
  std::vector<CLI::Option*> design_options;
  // Options that must be given when there is no --file.
  std::vector<CLI::Option*> needed_options;
  std::optional<double> offset_hz;
  double phase_deg = 0;
  std::optional<double> duration_s;
  std::optional<double> vmin_v;
  std::optional<double> vmax_v;
  bool limits = false;
  long long most_steps = kMostLimitSteps;
  std::optional<std::string> output;
};

// Compares without regard to case by lowering the path alone, so `ending` must be in lower case
// already. The path must be longer than the ending: "run.PNG" passes for ".png", while a bare
// ".png" does not.
bool EndsWith(const std::string& path, const char* ending) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string want = ending;
  return lower.size() > want.size() && lower.ends_with(want);
}

// A ratio of two figures, none when the second is 0 or either is missing.
std::optional<float> Ratio(std::optional<float> a, float b) {
  // NaN and infinity count as missing too, so a figure that was not computed gives no ratio.
  if (!a || !(b != 0) || !std::isfinite(*a) || !std::isfinite(b)) return std::nullopt;
  return static_cast<float>(static_cast<double>(*a) / b);
}

// An unset value becomes JSON null, so the key is present either way.
Json OptionalJson(const std::optional<double>& value) {
  return value ? FloatJson(static_cast<float>(*value)) : Json();
}

// The keys come out in the order they are assigned, because Json is the ordered kind; moving a
// line changes the output. The "limits" object is there only when a search was made.
Json ResultJson(const DesignRecord& r, const AcquisitionSettings& s, const AcquisitionResult& run,
                const std::optional<AcquisitionLimits>& limits) {
  Json j;
  j["loop"] = LoopWord(r);
  j["detector"] = FloatJson(r.detector_type);
  j["offset_hz"] = FloatJson(run.offset_hz);
  j["phase_deg"] = FloatJson(run.phase_deg);
  j["duration_s"] = FloatJson(run.duration_s);
  j["vmin_v"] = OptionalJson(s.vmin_v);
  j["vmax_v"] = OptionalJson(s.vmax_v);
  j["locked"] = run.locked;
  j["lock_time_s"] = FloatJson(run.lock_time_s);
  j["slips"] = run.slips;
  j["last_slip_s"] = FloatJson(run.last_slip_s);
  j["steps"] = run.steps;
  j["FL"] = FloatJson(r.FL);
  j["FP"] = FloatJson(r.FP);
  j["FT"] = FloatJson(r.FT);
  j["TL"] = FloatJson(r.TL);
  j["TP"] = FloatJson(r.TP);
  if (limits) {
    Json l;
    l["lock_in_limit_hz"] = FloatJson(limits->lock_in_limit_hz);
    l["lock_in_limit_per_FL"] = FloatJson(Ratio(limits->lock_in_limit_hz, r.FL));
    l["lock_in_worst_hz"] = FloatJson(limits->lock_in_worst_hz);
    l["lock_in_worst_per_FL"] = FloatJson(Ratio(limits->lock_in_worst_hz, r.FL));
    l["pull_in_limit_hz"] = FloatJson(limits->pull_in_limit_hz);
    l["pull_in_limit_per_FP"] = FloatJson(Ratio(limits->pull_in_limit_hz, r.FP));
    l["pull_in_duration_s"] = FloatJson(limits->duration_s);
    // A search whose budget of steps ran out leaves its limits null.
    l["complete"] = limits->complete;
    l["steps"] = limits->steps;
    j["limits"] = l;
  }
  return j;
}

// Without a ratio the text is empty, and the figure before it stands alone on its line. An offset
// of 1000 Hz against an FL of 500 Hz gives the factor 2.
std::string RatioText(const std::optional<float>& ratio, const char* figure) {
  return ratio ? "  (" + NumberText(*ratio) + "x " + figure + ")" : "";
}

// Writes the same results as ResultJson for a reader, one figure to a line with the values lined
// up.
void WriteTable(std::ostream& out, const DesignRecord& r, const AcquireOptions& o,
                const AcquisitionSettings& s, const AcquisitionResult& run,
                const std::optional<AcquisitionLimits>& limits) {
  out << (r.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
      << NumberText(r.detector_type) << "\n";
  out << "Offset        " << NumberText(run.offset_hz) << " Hz"
      << RatioText(Ratio(run.offset_hz, r.FP), "FP") << "\n";
  out << "Phase         " << NumberText(run.phase_deg) << " deg\n";
  out << "Duration      " << NumberText(run.duration_s) << " s\n";
  // One limit is enough to print the line, and the other side then reads "none". " none" brings
  // its own leading blank, since " V to" ends without one.
  if (s.vmin_v || s.vmax_v) {
    out << "Limits        " << (s.vmin_v ? NumberText(static_cast<float>(*s.vmin_v)) : " none")
        << " V to" << (s.vmax_v ? NumberText(static_cast<float>(*s.vmax_v)) : " none") << " V\n";
  }
  out << "Verdict       " << (run.locked ? "locked" : "not locked") << "\n";
  out << "Lock time     " << NumberText(run.lock_time_s) << " s\n";
  out << "Slips         " << run.slips << "\n";
  out << "Last slip     " << NumberText(run.last_slip_s) << " s\n";
  out << "FL            " << NumberText(r.FL) << " Hz\n";
  out << "FP            " << NumberText(r.FP) << " Hz\n";
  out << "FT            " << NumberText(r.FT) << " Hz\n";
  out << "TL            " << NumberText(r.TL) << " s\n";
  out << "TP            " << NumberText(r.TP) << " s\n";
  (void)o;
  if (limits) {
    // An empty limit reads "not found"; otherwise the frequency is followed by its ratio to the
    // closed-form figure, when there is one.
    const auto limit = [&](const std::optional<float>& hz, float figure, const char* name) {
      return hz ? NumberText(*hz) + " Hz" + RatioText(Ratio(hz, figure), name) : "not found";
    };
    out << "\nLimits found by bisection:\n";
    out << "Lock-in, phase 0        " << limit(limits->lock_in_limit_hz, r.FL, "FL") << "\n";
    out << "Lock-in, worst phase    " << limit(limits->lock_in_worst_hz, r.FL, "FL") << "\n";
    // The run's length is part of the label, which keeps the column of the
    // two lines above.
    std::string pull_in = "Pull-in within " + NumberText(limits->duration_s) + " s";
    // The two labels above are 24 characters wide. A shorter label is padded to 24, and a longer
    // one still gets one blank before its value: 20 characters become 24, and 25 become 26.
    pull_in.resize(std::max<std::size_t>(pull_in.size() + 1, 24), ' ');
    out << pull_in << limit(limits->pull_in_limit_hz, r.FP, "FP") << "\n";
    if (!limits->complete) {
      out << "The search stopped after " << limits->steps
          << " steps of simulation (--most-steps): this design's runs take longer.\n";
    }
  }
}

// Gives a "#" line that sums up the run, a line of column names and one row per sample. The run
// must have been made with keep_series.
std::string SeriesCsv(const DesignRecord& r, const AcquisitionResult& run) {
  std::string text = "# MORVA acquisition, " + std::string(LoopWord(r)) + " loop, detector " +
                     NumberText(r.detector_type) + ": offset " + FloatText(run.offset_hz) +
                     " Hz, phase " + FloatText(run.phase_deg) + " deg, " +
                     (run.locked ? "locked" : "not locked") + ", lock time " +
                     FloatText(run.lock_time_s) + " s, slips " + std::to_string(run.slips) + "\n";
  text += "time_s,theta_rad,freq_error_hz,v_v\n";
  const AcquisitionSeries& s = run.series;
  // The length of t_s rules the loop, so the other three columns must hold at least as many
  // samples.
  for (std::size_t i = 0; i < s.t_s.size(); ++i) {
    text += FloatText(s.t_s[i]) + "," + FloatText(s.theta_rad[i]) + "," +
            FloatText(s.freq_error_hz[i]) + "," + FloatText(s.v_v[i]) + "\n";
  }
  return text;
}

// Checks the options against each other, computes the design, simulates it and writes the results.
// Returns 0 when done, 2 through BadInput and 3 through RunTimeFailure. The option checks come
// first, so a refused command line costs no simulation.
int RunAcquire(const AcquireOptions& o, const CLI::App& app, std::ostream& out, std::ostream& err) {
  if (o.file) {
    // The first design option found beside --file is named in the complaint; its value does not
    // matter, only that it was given.
    for (const CLI::Option* option : o.design_options) {
      if (option->count() > 0) {
        return BadInput(err, app, "option --file goes without " + option->get_name());
      }
    }
  } else {
    for (const CLI::Option* option : o.needed_options) {
      if (option->count() == 0) {
        return BadInput(err, app, "missing option --file or " + option->get_name());
      }
    }
  }
  // The run starts with the filter discharged, at 0 V, so the two limits must enclose 0. A limit
  // of exactly 0 is accepted.
  if (o.vmin_v && *o.vmin_v > 0) return BadInput(err, app, "--vmin wants 0 V or below");
  if (o.vmax_v && *o.vmax_v < 0) return BadInput(err, app, "--vmax wants 0 V or above");
  // ParseNumber lets an overflowing number through as infinity, so "1E999" passes NumberCheck and
  // is stopped here. The negated comparison would refuse NaN as well.
  if (!(std::fabs(o.phase_deg) <= 1e6)) {
    return BadInput(err, app, "--phase wants a phase from -1E6 to 1E6 deg");
  }
  // A time too small for a double, such as "1E-999", has become 0 by now and is refused with the
  // rest.
  if (o.duration_s && !(*o.duration_s > 0)) {
    return BadInput(err, app, "--duration wants a time above 0 s");
  }
  // A budget for a search that is not made would be ignored without a word.
  if (!o.limits && app.get_option("--most-steps")->count() > 0) {
    return BadInput(err, app, "option --most-steps goes with --limits");
  }
  // Start-up reads MORVA.CFG for the picture's colours.
  BatchBackend backend;
  Program program(backend, Options{});
  DesignRecord& r = program.record;
  try {
    // Start-up has to come before the design is read or stored, because it resets
    // flags.loaded_from_file and the plot defaults.
    StartUp(program);
    DesignRun run;
    if (o.file) {
      ReadDesignFile(r, program.flags, *o.file);
      run = RunPlotAnalysis(r, program.flags, false);
    } else {
      StoreInputs(o.engine, r);
      run = RunOldDesign(r, program.flags);
    }
    // The default offset is a fraction of FP, and the limits are reported against FL and FP, so
    // without these figures there is nothing to go on.
    if (!run.figures_computed) {
      return BadInput(err, app,
                      "the design fails the pull-in test: it has no lock-in and pull-in figures");
    }
    AcquisitionView view;
    // `s` refers into the view, so the picture drawn later shows the very settings the run was
    // made with.
    AcquisitionSettings& s = view.settings;
    s.offset_hz = o.offset_hz ? *o.offset_hz : StartingOffset(r);
    s.phase_deg = o.phase_deg;
    // An unset duration stays unset and leaves the length to the simulation. By the rule in the
    // help text, the default offset of 0.8*FP gives 10*TP*0.64 + 50*TL, that is 6.4*TP + 50*TL, at
    // most 1 s.
    s.duration_s = o.duration_s;
    s.vmin_v = o.vmin_v;
    s.vmax_v = o.vmax_v;
    // Both kinds of file need the series kept, so any -o asks for it; without one the samples are
    // not wanted.
    s.keep_series = o.output.has_value();
    view.result = SimulateAcquisition(r, s);
    if (o.limits) {
      // The search gets no offset and no phase, because those are what it varies. The duration and
      // the voltage limits are shared with the single run.
      LimitSettings l;
      l.duration_s = o.duration_s;
      l.vmin_v = o.vmin_v;
      l.vmax_v = o.vmax_v;
      l.most_steps = o.most_steps;
      view.limits = FindAcquisitionLimits(r, l);
    }
    // The report is held back in a buffer until the file has been written, so a failed write
    // leaves `out` empty and only the error is seen.
    std::ostringstream text;
    if (o.engine.json) {
      text << ResultJson(r, s, view.result, view.limits).dump() << "\n";
    } else {
      WriteTable(text, r, o, s, view.result, view.limits);
    }
    if (o.output) {
      std::string error;
      bool written = false;
      if (EndsWith(*o.output, ".png")) {
        // The picture must be drawn before RenderIndices reads the video's pixels on the next
        // line.
        DrawAcquisition(program, view);
        written = WritePalettePng(*o.output, GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                                  RenderIndices(program.video), kEgaPalette, error);
      } else {
        // The check on -o lets through only .png and .csv, so any other ending here is .csv.
        written = ReplaceFile(*o.output, SeriesCsv(r, view.result), error);
      }
      if (!written) return BadInput(err, app, "cannot write " + error);
    }
    out << text.str();
  } catch (const RunError& failure) {
    // Start-up, the design's computation, the simulation and the drawing all report through
    // RunError, whose code becomes the error line and exit status 3.
    return RunTimeFailure(err, failure.code);
  }
  return 0;
}

}  // namespace

// Registers the subcommand under `root` and returns it with the function that runs it after the
// parse. Parsing fills the options object and the returned function reads the same one.
BatchCommand AddAcquireCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "acquire",
      "Simulate the loop's acquisition from a frequency offset: whether it locks, the lock "
      "time and the cycles slipped, beside FL, FP and FT; with --limits the largest offsets "
      "that lock");
  app->footer(
      "The model, in the phase domain at the detector: the phase error theta starts\n"
      "at --phase, the filter discharged (v = 0), the free-running VCO's divided\n"
      "frequency the reference less the offset df, and\n"
      "  dtheta/dt = 2*PI*df - (KV/N)*v,\n"
      "v the filter's answer to KA*KD*g(theta), g the detector's average output: 1\n"
      "sin(theta); 2, 4 a triangle of slope 1 with peaks +-PI/2; 3, 5 slope 1 on\n"
      "(-PI, PI]; 6 theta - 2*PI*trunc(theta/(2*PI)), slope 1 on (-2*PI, 2*PI). The\n"
      "filter is the analysis's: active KO*(1 + s*T2)/(1 + s*KO*T1), passive\n"
      "(1 + s*T2)/(1 + s*T1). --vmin and --vmax hold v at a limit (the filter's\n"
      "state stops there) until the detector's output reverses.\n"
      "\n"
      "Locked: the frequency error stayed under 0.1 % of the offset, or of the\n"
      "frequency step KA*KD*g(theta)*(KV/N)*T2/T1 the starting phase gives where\n"
      "that is larger, for the last tenth of the run. Lock time: the last time it\n"
      "exceeded 1 %. Slips: the net whole cycles theta moved to the lock point it\n"
      "settles at. The run lasts 10*TP*(df/FP)^2 + 50*TL (at most 1 s) unless\n"
      "--duration says. --limits finds by bisection the largest offset locked\n"
      "without a slip from phase 0, the same over the starting phases -180, -150,\n"
      "... 150 degrees, and the largest that locks within --duration (1000*TP by\n"
      "default, at most 1 s), all three within --most-steps steps of simulation: a\n"
      "search they do not finish gives no limit (null), rather than keep the\n"
      "machine busy for minutes. FILE ending in .csv receives the run's series\n"
      "(time, theta, frequency error, v), FILE ending in .png the acquisition\n"
      "screen's picture.\n"
      "\n"
      "Example:\n"
      "  morva acquire --loop passive --detector 1 --r1 15000 --c1 0.047E-6 \\\n"
      "                --r2 1000 --kv 5000000 --kd 0.796 --ka 10 --n 400 \\\n"
      "                --fr 500000 --offset 33000 --limits --json\n");
  // The callbacks and the returned function share ownership of the options, which therefore
  // outlive this call. The flags and number options below hold plain references into the object,
  // and these stay good for as long as one of the owners lives.
  auto o = std::make_shared<AcquireOptions>();
  app->add_option_function<std::string>(
         "--file", [o](const std::string& name) { o->file = name; },
         "The design file as typed in the program, without .MRV")
      ->type_name("NAME");
  o->needed_options = AddEngineOptions(*app, o->engine, EngineCommand::Analyze, false);
  // get_option throws for a name that is not registered, so AddEngineOptions has to run first and
  // must know every name listed here.
  for (const char* name : {"--loop", "--detector", "--r1", "--c1", "--r2", "--kv", "--kd", "--ka",
                           "--ko", "--n", "--fr"}) {
    o->design_options.push_back(app->get_option(name));
  }
  app->add_option_function<std::string>(
         "--offset", [o](const std::string& text) { o->offset_hz = *ParseNumber(text); },
         "The reference above the free-running VCO's divided frequency (0.8*FP by default)")
      ->type_name("HZ")
      ->check(NumberCheck());
  app->add_option_function<std::string>(
         "--phase", [o](const std::string& text) { o->phase_deg = *ParseNumber(text); },
         "The phase error at the start (0 by default)")
      ->type_name("DEG")
      ->check(NumberCheck());
  app->add_option_function<std::string>(
         "--duration", [o](const std::string& text) { o->duration_s = *ParseNumber(text); },
         "The run's length of loop time, and with --limits the pull-in search's")
      ->type_name("S")
      ->check(NumberCheck());
  app->add_option_function<std::string>(
         "--vmin", [o](const std::string& text) { o->vmin_v = *ParseNumber(text); },
         "The lowest control voltage (the op-amp's rail, the VCO's range)")
      ->type_name("V")
      ->check(NumberCheck());
  app->add_option_function<std::string>(
         "--vmax", [o](const std::string& text) { o->vmax_v = *ParseNumber(text); },
         "The highest control voltage")
      ->type_name("V")
      ->check(NumberCheck());
  app->add_flag("--limits", o->limits, "Also find the lock-in and pull-in limits by bisection");
  AddWholeNumberOption(*app, "--most-steps", o->most_steps, 1, 1'000'000'000'000,
                       "The steps of simulation the limit search may take in all (" +
                           std::to_string(kMostLimitSteps) + " by default)",
                       "N");
  app->add_flag("--json", o->engine.json, "Print one JSON object instead of the table");
  app->add_option_function<std::string>(
         "-o", [o](const std::string& path) { o->output = path; },
         "Also write the run's series (NAME.csv) or the screen's picture (NAME.png)")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& path) -> std::string {
            // An empty string tells the parser that the value is good, and any other text is the
            // complaint. Checking here refuses a wrong ending before anything is simulated.
            if (EndsWith(path, ".png") || EndsWith(path, ".csv")) return {};
            return "wants a file name ending in .png or .csv, not \"" + path + "\"";
          },
          ""));
  // `app` is a plain pointer to a subcommand owned by `root`, so `root` must still exist when the
  // command runs.
  return {app, [o, app](std::ostream& out, std::ostream& err) {
            return RunAcquire(*o, *app, out, err);
          }};
}

}  // namespace morva
