// `morva tolerance`: how far the figures of a loop move when its parts are
// drawn within their tolerances.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "cli/batch_command.h"
#include "cli/engine_errors.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "cli/noise_words.h"
#include "design/checked_math.h"
#include "design/figures.h"
#include "design/number_format.h"
#include "files/noise_profile_file.h"
#include "platform/run_error.h"
#include "plots/tolerance_spread.h"

namespace morva {

namespace {

using Json = nlohmann::ordered_json;

constexpr long long kDefaultSamples = 10000;
// The help text of --samples states this limit in digits and must follow a change here.
constexpr long long kMostSamples = 10000000;
// The largest signed 64-bit value. With 0 as the lower limit, a seed turns into std::uint64_t
// without changing its value.
constexpr long long kHighestSeed = 9223372036854775807LL;
constexpr long long kMostThreads = 1024;

// All the cores the machine has, one where it does not say.
long long AllCores() {
  // hardware_concurrency returns 0 when the count is not known; the clamp makes that 1 and also
  // holds large machines to the limit of --threads.
  return std::clamp<long long>(std::thread::hardware_concurrency(), 1, kMostThreads);
}

// The options as parsed. An empty optional means "not typed", which RunTolerance needs in order to
// refuse a band without noise sources and to fill in the default edges.
struct ToleranceOptions {
  EngineOptions engine;
  Tolerances tolerances;
  long long samples = kDefaultSamples;
  long long seed = 1;
  long long threads = 0;  // 0: all the cores, asked for only when the command runs
  // The jitter of each design, with noise sources.
  std::optional<std::string> ref_noise;
  std::optional<std::string> vco_noise;
  std::optional<double> floor_dbc;
  std::optional<double> from_hz;
  std::optional<double> to_hz;
};

// The jitter is not one of the figures SpreadEntry can look up, so its row brings its own label
// and unit.
constexpr const char* kJitterLabel = "RMS Jitter";
constexpr const char* kJitterUnit = "s";

// The catalogue's entry of a figure whose spread is reported.
const FigureInfo& SpreadEntry(int f) {
  return FigureEntry(SpreadFigureId(static_cast<SpreadFigure>(f)));
}

// Accepts 0, which keeps a part at its nominal value, and stops short of 100, where the lower end
// of a part's range would reach zero.
CLI::Validator PercentCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<double> value = ParseNumber(text);
        if (value && *value >= 0 && *value < 100) return {};
        return "wants a percentage from 0 to below 100, not \"" + text + "\"";
      },
      "");
}

// Stores straight into `into`, which keeps its earlier value when the option is left out. The
// check has passed by the time the callback dereferences the parsed number.
CLI::Option* AddPercent(CLI::App& app, const std::string& name, double& into,
                        const std::string& help) {
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string& text) { into = *ParseNumber(text); }, help)
      ->check(PercentCheck())
      ->type_name("PERCENT");
}

// A figure without a value shows as a dash, so the row keeps all its columns.
std::string Cell(const std::optional<float>& value) {
  return value ? NumberText(*value) : "-";
}

// Text that fills the column or overruns it still gets one space in front, so neighbouring numbers
// never run together; that row then grows wider. In a column of 13, "5000000" gets six spaces,
// while 13 characters become 14.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? " " + text : std::string(width - text.size(), ' ') + text;
}

std::string PercentText(double percent) {
  return NumberText64(percent);
}

// "9990 of 10000 designs analysed; 8 failed the pull-in test; 2 raised a
// run-time error (error 5: 2)".
std::string CountsLine(const ToleranceSpread& s) {
  std::string line = std::to_string(s.analysed) + " of " + std::to_string(s.samples) +
                     " designs analysed; " + std::to_string(s.pull_in_failures) +
                     " failed the pull-in test; ";
  // The counts are kept by error code, so the total is summed first and the codes follow in
  // brackets. Two of error 5 and one of error 6 read "3 raised a run-time error (error 5: 2, error
  // 6: 1)".
  long long errors = 0;
  for (const auto& [code, count] : s.run_time_errors) errors += count;
  line += std::to_string(errors) + " raised a run-time error";
  if (!s.run_time_errors.empty()) {
    std::string detail;
    for (const auto& [code, count] : s.run_time_errors) {
      detail += (detail.empty() ? "error " : ", error ") + std::to_string(code) + ": " +
                std::to_string(count);
    }
    line += " (" + detail + ")";
  }
  return line;
}

// The table for people: design, seed and tolerances, one row per figure, the jitter row if there
// is one, then the counts. It formats what the spread already holds and computes no statistics
// itself.
void WriteTable(std::ostream& out, const ToleranceOptions& o, const ToleranceSpread& s) {
  const Tolerances& t = o.tolerances;
  out << (s.nominal.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
      << NumberText(s.nominal.detector_type) << ": " << s.samples << " designs, seed " << o.seed
      << "\n";
  out << "Tolerances: R +/-" << PercentText(t.R_percent) << " %, C +/-" << PercentText(t.C_percent)
      << " %, KV +/-" << PercentText(t.KV_percent) << " %, KD +/-" << PercentText(t.KD_percent)
      << " %\n\n";
  // A row is 18 + 4 + 6 * 13 = 100 characters wide. The heading begins with 22 spaces, the label
  // and unit columns together, so its names stand above the numbers.
  constexpr std::size_t kLabel = 18;
  constexpr std::size_t kUnit = 4;
  constexpr std::size_t kColumn = 13;
  std::string heading(kLabel + kUnit, ' ');
  for (const char* name : {"Nominal", "Min", "1st pct", "Median", "99th pct", "Max"}) {
    heading += RightAligned(name, kColumn);
  }
  out << heading << "\n";
  for (int f = 0; f < kSpreadFigures; ++f) {
    const FigureInfo& figure = SpreadEntry(f);
    const FigureSpread& v = s.figures[static_cast<std::size_t>(f)];
    // Under the results page's label, in the figure's base unit.
    std::string line(figure.label);
    // resize pads a short label and cuts a long one, so the unit starts at column 18 in every row;
    // the second resize does the same for the first number at column 22.
    line.resize(kLabel, ' ');
    line += BaseUnitWord(figure.id);
    line.resize(kLabel + kUnit, ' ');
    // The order must match the names in the heading above.
    for (const auto* cell : {&v.nominal, &v.min, &v.p1, &v.median, &v.p99, &v.max}) {
      line += RightAligned(Cell(*cell), kColumn);
    }
    out << line << "\n";
  }
  if (s.jitter) {
    std::string line(kJitterLabel);
    line.resize(kLabel, ' ');
    line += kJitterUnit;
    line.resize(kLabel + kUnit, ' ');
    const FigureSpread& v = *s.jitter;
    for (const auto* cell : {&v.nominal, &v.min, &v.p1, &v.median, &v.p99, &v.max}) {
      line += RightAligned(Cell(*cell), kColumn);
    }
    out << line << "\n";
  }
  out << "\n" << CountsLine(s) << "\n";
  if (s.nominal_noise) {
    // These are the edges held by the nominal design's noise result, not the typed options, so
    // defaults show here as well.
    out << "Jitter over " << HertzText(s.nominal_noise->from_hz) << " to "
        << HertzText(s.nominal_noise->to_hz) << " at " << HertzText(s.nominal_noise->carrier_hz)
        << "\n";
  }
}

// The same spread as one JSON object on one line. The ordered type keeps the keys in the order
// they are assigned here, so moving an assignment changes the output.
void WriteJson(std::ostream& out, const ToleranceOptions& o, const ToleranceSpread& s) {
  const Tolerances& t = o.tolerances;
  Json j;
  j["loop"] = LoopWord(s.nominal);
  j["detector"] = FloatJson(s.nominal.detector_type);
  j["samples"] = s.samples;
  j["seed"] = o.seed;
  j["tolerances_percent"] = {
      {"R", t.R_percent}, {"C", t.C_percent}, {"KV", t.KV_percent}, {"KD", t.KD_percent}};
  j["analysed"] = s.analysed;
  j["pull_in_failures"] = s.pull_in_failures;
  // Started as an array so that a spread without errors prints [] and not null.
  Json errors = Json::array();
  for (const auto& [code, count] : s.run_time_errors) {
    errors.push_back({{"code", code}, {"line", BatchErrorLine(code)}, {"count", count}});
  }
  j["run_time_errors"] = errors;
  Json figures;
  for (int f = 0; f < kSpreadFigures; ++f) {
    const FigureSpread& v = s.figures[static_cast<std::size_t>(f)];
    figures[std::string(SpreadEntry(f).name)] = {
        {"nominal", FloatJson(v.nominal)}, {"min", FloatJson(v.min)}, {"p1", FloatJson(v.p1)},
        {"median", FloatJson(v.median)},   {"p99", FloatJson(v.p99)}, {"max", FloatJson(v.max)}};
  }
  // Placed among the figures and with the same six keys, so a reader can treat the jitter like the
  // rest. The key is left out when no jitter was computed.
  if (s.jitter) {
    const FigureSpread& v = *s.jitter;
    figures["jitter_s"] = {{"nominal", FloatJson(v.nominal)}, {"min", FloatJson(v.min)},
                           {"p1", FloatJson(v.p1)},           {"median", FloatJson(v.median)},
                           {"p99", FloatJson(v.p99)},         {"max", FloatJson(v.max)}};
  }
  j["figures"] = figures;
  if (s.nominal_noise) {
    j["jitter_band_hz"] = {FloatJson(checked::Store(s.nominal_noise->from_hz)),
                           FloatJson(checked::Store(s.nominal_noise->to_hz))};
  }
  out << j.dump() << "\n";
}

// A line on a terminal's standard error that tells how far a long spread
// has come: first shown once the spread has taken a second, written again
// at most ten times a second, and wiped when the spread ends.
class ProgressLine {
 public:
  // The terminal test is made once, here. When standard error goes to a file or a pipe, every
  // later call returns at once and nothing is written.
  ProgressLine(std::ostream& err, long long samples)
      : err_(err), samples_(samples), shown_(::isatty(STDERR_FILENO) != 0) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() {
    // Blanks as wide as the longest line shown cover whatever is left of it, and the second
    // carriage return puts the cursor back at the start for the next message.
    if (written_) err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
  }

  void operator()(long long done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Two limits: nothing in the first second, so short runs stay silent, then at least 100 ms
    // between lines. last_ moves only when a line is written, so skipped calls do not put off the
    // next one.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    const std::string line = "morva tolerance: " + std::to_string(done) + " of " +
                             std::to_string(samples_) + " designs analysed (" +
                             std::to_string(done * 100 / std::max(samples_, 1LL)) + " %)";
    width_ = std::max(width_, line.size());
    err_ << "\r" << line << std::flush;
    written_ = true;
  }

 private:
  std::ostream& err_;
  long long samples_;
  bool shown_;
  bool written_ = false;
  std::size_t width_ = 0;
  // The second of silence counts from construction, so the object is made right before the spread
  // starts.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

// A profile file read whole, or the one line of its problem.
std::optional<std::string> ReadProfile(const std::optional<std::string>& path,
                                       std::optional<NoiseProfile>& into) {
  // No path is no problem: the result is empty just as after a good read, and the caller tells the
  // two apart by whether `into` was filled.
  if (!path) return std::nullopt;
  auto read = ReadNoiseProfile(*path);
  if (const auto* problem = std::get_if<ProfileFileProblem>(&read)) {
    return ProfileProblemText(*path, *problem);
  }
  into = std::move(std::get<NoiseProfile>(read));
  return std::nullopt;
}

// Goes from the cheap checks to the costly work: the options against each other, the band as
// typed, the profile files, then the inputs, the band again with its defaults, and the spread.
// Problems of input end in BadInput, and a RunError at any step within the try block in
// RunTimeFailure. The result is printed only when the whole spread has succeeded.
int RunTolerance(const ToleranceOptions& o, const CLI::App& app, std::ostream& out,
                 std::ostream& err) {
  const bool with_noise = o.ref_noise || o.vco_noise || o.floor_dbc;
  // Band edges have no use without a noise source, so typing one alone is reported instead of
  // silently dropped.
  if (!with_noise && (o.from_hz || o.to_hz)) {
    return BadInput(err, app,
                    "options --from and --to go with --ref-noise, --vco-noise or --floor");
  }
  if (const auto problem = BandProblem(o.from_hz, o.to_hz)) return BadInput(err, app, *problem);
  // The noise sources below hold pointers to these profiles, so both must stay in place until the
  // spread is done.
  std::optional<NoiseProfile> reference, vco;
  if (const auto problem = ReadProfile(o.ref_noise, reference)) return BadInput(err, app, *problem);
  if (const auto problem = ReadProfile(o.vco_noise, vco)) return BadInput(err, app, *problem);
  try {
    DesignRecord inputs;
    StoreInputs(o.engine, inputs);
    SpreadSettings settings;
    // 0 stands for "not typed", as the option itself starts at 1.
    settings.threads = static_cast<int>(o.threads > 0 ? o.threads : AllCores());
    std::optional<SpreadNoise> noise;
    if (with_noise) {
      // A source that was not given is passed as a null pointer. The default band runs from 10 Hz
      // to half of FR: with FR = 500000 its upper edge is 250000 Hz. FR is known only after
      // StoreInputs, which is why the default is not set with the options.
      noise = SpreadNoise{{reference ? &*reference : nullptr, vco ? &*vco : nullptr, o.floor_dbc},
                          o.from_hz.value_or(10.0),
                          o.to_hz.value_or(0.5 * static_cast<double>(inputs.FR))};
      // BandProblem compared the edges only if both were typed. With a default the band can still
      // be upside down: --from 300000 with FR = 500000 gives 300000 to 250000 Hz, and that is
      // refused here.
      if (!(noise->to_hz > noise->from_hz) ||
          !CutBand(noise->sources, noise->from_hz, noise->to_hz)) {
        return BadInput(err, app,
                        "the band " + HertzText(noise->from_hz) + " to " + HertzText(noise->to_hz) +
                            " lies outside the profiles or is empty");
      }
      // `settings` keeps the address of `noise`, so `noise` is declared outside this block to
      // outlive the run.
      settings.noise = &*noise;
    }
    ToleranceSpread spread;
    {
      // The inner block ends the progress line before anything else is printed; its destructor
      // wipes it, also when the spread throws, so the error message starts on an empty line. The
      // callback refers to `progress`, so `settings` must not serve another run after the block.
      ProgressLine progress(err, o.samples);
      settings.progress = [&progress](long long done) { progress(done); };
      spread = RunToleranceSpread(inputs, o.tolerances, o.samples,
                                  static_cast<std::uint64_t>(o.seed), settings);
    }
    // Written to a string first, so that a RunError raised while formatting leaves no half of a
    // table on the output.
    std::ostringstream text;
    if (o.engine.json) {
      WriteJson(text, o, spread);
    } else {
      WriteTable(text, o, spread);
    }
    out << text.str();
    // The note goes to the error stream, which keeps the output with --json a single object.
    if (spread.nominal_noise && !spread.nominal_noise->cut_to.empty()) {
      err << "morva tolerance: note: " << CutNote(*spread.nominal_noise) << "\n";
    }
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  return 0;
}

}  // namespace

// Registers the subcommand with its options and returns it with the function to run after parsing.
// Nothing is read or computed here, so a wrong option is reported before any profile file is
// opened.
BatchCommand AddToleranceCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "tolerance",
      "Draw many designs with R1, C1, R2 (and KV, KD) uniformly within their tolerances "
      "around the loop that analyze takes, analyse each, and show the spread of the figures");
  app->footer(
      "Each figure shows its nominal value, the minimum, the 1st percentile, the\n"
      "median, the 99th percentile and the maximum over the designs whose figures\n"
      "were all computed (percentiles between the sorted values); designs that fail\n"
      "the pull-in test or raise a run-time error are counted. The same seed gives\n"
      "the same output, on any number of threads. With --ref-noise, --vco-noise or\n"
      "--floor each design's RMS jitter at the output over the band is spread too,\n"
      "its output noise as morva noise integrates it.\n"
      "\n"
      "Example:\n"
      "  morva tolerance --loop active --detector 1 --r1 15000 --c1 0.047E-6 \\\n"
      "                  --r2 1000 --kv 5000000 --kd 0.796 --ka 10 --ko 100000 \\\n"
      "                  --n 400 --fr 500000 --r-tol 1 --c-tol 5\n");
  // Held jointly by the callbacks and the returned function. The number helpers take bare
  // references to its members, which need this object alive when parsing happens, after this
  // function has returned.
  auto o = std::make_shared<ToleranceOptions>();
  AddEngineOptions(*app, o->engine, EngineCommand::Analyze);
  // Only the tolerances of R and C must be typed; those of KV and KD keep the initial values of
  // Tolerances when left out.
  AddPercent(*app, "--r-tol", o->tolerances.R_percent, "The tolerance of R1 and R2")->required();
  AddPercent(*app, "--c-tol", o->tolerances.C_percent, "The tolerance of C1")->required();
  AddPercent(*app, "--kv-tol", o->tolerances.KV_percent, "The tolerance of KV (0 by default)");
  AddPercent(*app, "--kd-tol", o->tolerances.KD_percent, "The tolerance of KD (0 by default)");
  AddWholeNumberOption(*app, "--samples", o->samples, 1, kMostSamples,
                       "How many designs to draw, up to 10000000 (10000 by default)", "N");
  AddWholeNumberOption(*app, "--seed", o->seed, 0, kHighestSeed,
                       "The seed of the random draws (1 by default)", "S");
  AddWholeNumberOption(*app, "--threads", o->threads, 1, kMostThreads,
                       "How many cores analyse the designs (all by default); the output is the "
                       "same for any number",
                       "N");
  // Only the path is stored; RunTolerance opens the file, so a problem in it is reported after
  // parsing.
  app->add_option_function<std::string>(
         "--ref-noise", [o](const std::string& path) { o->ref_noise = path; },
         "Add the RMS jitter of each design: the reference's phase-noise profile, measured at "
         "FR (as morva noise takes it)")
      ->type_name("FILE");
  app->add_option_function<std::string>(
         "--vco-noise", [o](const std::string& path) { o->vco_noise = path; },
         "The free-running VCO's phase-noise profile, at its output")
      ->type_name("FILE");
  AddOptionalLevel(*app, "--floor", o->floor_dbc,
                   "A flat detector and divider floor in dBc/Hz, referred to the detector input");
  // The default is named only in the help and not stored, so that RunTolerance can tell a typed 10
  // from an option left out.
  AddOptionalNumber(*app, "--from", o->from_hz,
                    "The lower edge of the jitter's band (10 Hz by default)", "HZ");
  AddOptionalNumber(*app, "--to", o->to_hz, "The upper edge of the jitter's band (FR/2 by default)",
                    "HZ");
  app->add_flag("--json", o->engine.json, "Print one JSON object instead of the table");
  return {app, [o, app](std::ostream& out, std::ostream& err) {
            return RunTolerance(*o, *app, out, err);
          }};
}

}  // namespace morva
