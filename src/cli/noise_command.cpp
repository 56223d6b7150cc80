// `morva noise`: the phase noise and jitter at the VCO output of a loop as
// built, from measured reference and VCO profiles and a detector floor, and
// the loop bandwidth that gives the least jitter.

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>

#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "cli/noise_words.h"
#include "cli/plot_output.h"
#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "design/figures.h"
#include "design/loop_noise.h"
#include "design/number_format.h"
#include "files/config_files.h"
#include "files/design_file.h"
#include "files/noise_profile_file.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/run_error.h"
#include "platform/video.h"
#include "plots/bode_drawing.h"
#include "plots/design_runs.h"
#include "plots/noise_drawing.h"
#include "plots/noise_optimum.h"

namespace morva {

namespace {

using Json = nlohmann::ordered_json;

// Sets the spacing of both the JSON "output" array and the CSV rows, so the two list the same
// offsets. The help text of the command states the figure as well and has to change with it.
constexpr int kPointsPerDecade = 20;

// What the command line asked for. The values alone cannot tell a typed option from a default, so
// the CLI::Option pointers are kept beside them for OptionProblem. Those pointers belong to the
// CLI::App and are valid only as long as it is.
struct NoiseOptions {
  std::optional<std::string> file;
  EngineOptions engine;
  std::optional<std::string> ref_noise;
  std::optional<std::string> vco_noise;
  std::optional<double> floor_dbc;
  std::optional<double> from_hz;
  std::optional<double> to_hz;
  std::optional<std::string> output;
  bool optimum = false;
  // The options as the command line knows them, to tell which were given.
  std::vector<CLI::Option*> component_options;  // --r1, --c1
  std::vector<CLI::Option*> wanted_options;     // --bw, --df
  std::vector<CLI::Option*> design_options;     // every option of the design
  CLI::Option* adjust_gains = nullptr;
};

// Counts appearances on the command line, so an option typed with its default value still counts
// as given. A null pointer, as `adjust_gains` holds until the command is set up, counts as not
// given.
bool Given(const CLI::Option* option) {
  return option && option->count() > 0;
}

// Which options go together: a design file or the design's options; with
// --optimum the wanted loop of synthesize, otherwise the components of
// analyze.
std::optional<std::string> OptionProblem(const NoiseOptions& o) {
  // A design file excludes every option of the design, --r2 and --ko included, but not --optimum,
  // which then takes its wanted loop from the file.
  if (o.file) {
    for (const CLI::Option* option : o.design_options) {
      if (Given(option)) return "option --file goes without " + option->get_name();
    }
  } else {
    // The two lists name what has to be typed. --ko is in neither, so leaving it out is accepted
    // here; --r2 is needed only without --optimum, as the search has a default for it.
    const char* analyze[] = {"--loop", "--detector", "--r1", "--c1", "--r2",
                             "--kv",   "--kd",       "--ka", "--n",  "--fr"};
    const char* synthesize[] = {"--loop", "--detector", "--bw", "--df", "--kv",
                                "--kd",   "--ka",       "--n",  "--fr"};
    for (const CLI::Option* option : o.design_options) {
      const std::string name = option->get_name();
      bool needed = false;
      if (o.optimum) {
        for (const char* n : synthesize) needed = needed || name == n;
      } else {
        for (const char* n : analyze) needed = needed || name == n;
      }
      if (needed && !Given(option)) return "missing option --file or " + name;
    }
    // The options of the other mode are refused, not ignored: --bw without --optimum gives "option
    // --bw goes with --optimum". Missing options are looked for first, so a command with --bw but
    // no --r1 hears about --r1.
    const auto& wrong = o.optimum ? o.component_options : o.wanted_options;
    for (const CLI::Option* option : wrong) {
      if (Given(option)) {
        return "option " + option->get_name() +
               (o.optimum ? " goes without --optimum" : " goes with --optimum");
      }
    }
  }
  if (Given(o.adjust_gains) && !o.optimum) return "option --adjust-gains goes with --optimum";
  // Tests whether a floor was given, not its value, so a floor of 0 dBc/Hz counts as a source.
  if (!o.ref_noise && !o.vco_noise && !o.floor_dbc) {
    return "wants at least one of --ref-noise, --vco-noise and --floor";
  }
  return BandProblem(o.from_hz, o.to_hz);
}

struct Profiles {
  std::optional<NoiseProfile> reference;
  std::optional<NoiseProfile> vco;
  // The result points into this object's optionals, so the Profiles must outlive the NoiseSources
  // and must not be reassigned meanwhile. A null pointer stands for a profile that was not given.
  NoiseSources Sources(std::optional<double> floor) const {
    return {reference ? &*reference : nullptr, vco ? &*vco : nullptr, floor};
  }
};

std::optional<std::string> ReadProfile(const std::optional<std::string>& path,
                                       std::optional<NoiseProfile>& into) {
  // The return value is the text of a problem, so nullopt means success. That includes the case of
  // no path, where `into` stays empty and the source is left out.
  if (!path) return std::nullopt;
  auto read = ReadNoiseProfile(*path);
  if (const auto* problem = std::get_if<ProfileFileProblem>(&read)) {
    return ProfileProblemText(*path, *problem);
  }
  into = std::move(std::get<NoiseProfile>(read));
  return std::nullopt;
}

// The contribution's own jitter: what it alone would give.
float ContributionJitter(const NoiseContribution& c, double carrier_hz) {
  // The factor 2 counts both sidebands. With an integral of 1e-6 at 200 MHz, the RMS phase is
  // sqrt(2e-6) = 0.001414 rad, and divided by 2*PI*200e6 that is about 1.13 ps. Powers add but
  // jitters do not: contributions of 3 ps and 4 ps make 5 ps together.
  return checked::Store(std::sqrt(2.0 * c.ssb_power) / (2.0 * PI * carrier_hz));
}

Json ContributionsJson(const LoopNoise& n) {
  Json j;
  const std::pair<const char*, const NoiseContribution*> parts[] = {
      {"reference", &n.reference}, {"vco", &n.vco}, {"floor", &n.floor}};
  for (const auto& [name, c] : parts) {
    // A source that was not given keeps its key with the value null, so a reader finds the same
    // three keys in every result. WriteTableOf leaves such a row out instead.
    if (!c->present) {
      j[name] = nullptr;
      continue;
    }
    // `share` is a fraction of the whole: 0.25 is written as 25.
    j[name] = {{"share_percent", FloatJson(checked::Store(100.0 * c->share))},
               {"jitter_s", FloatJson(ContributionJitter(*c, n.carrier_hz))}};
  }
  return j;
}

Json OutputJson(const DesignRecord& r, const NoiseSources& s, const LoopNoise& n) {
  Json points = Json::array();
  const auto db = [](std::optional<double> v) {
    return v ? FloatJson(checked::Store(*v)) : Json(nullptr);
  };
  // Runs over the band held in `n`, that is after any cut to the profiles, and works out each
  // curve afresh at every offset. A curve without a value at an offset becomes null.
  for (double f : LogOffsets(n.from_hz, n.to_hz, kPointsPerDecade)) {
    const OutputPoint p = OutputPointAt(r, s, f);
    points.push_back({{"offset_hz", FloatJson(checked::Store(f))},
                      {"reference_dbc_per_hz", db(p.reference_dbc)},
                      {"vco_dbc_per_hz", db(p.vco_dbc)},
                      {"floor_dbc_per_hz", db(p.floor_dbc)},
                      {"total_dbc_per_hz", db(p.total_dbc)}});
  }
  return points;
}

Json DesignPartsJson(const DesignRecord& r) {
  // As each inner pair starts with a string, the JSON library makes an object of this list. "BW"
  // carries F3, the loop's computed 3 dB bandwidth, not the record's BW field.
  return {{"BW", FloatJson(r.F3)},
          {"DF", FloatJson(r.DF)},
          {"R1", FloatJson(r.R1)},
          {"C1", FloatJson(r.C1)},
          {"R2", FloatJson(r.R2)}};
}

void WriteTableOf(std::ostream& out, const LoopNoise& n) {
  char line[160];
  const std::pair<const char*, const NoiseContribution*> parts[] = {
      {"Reference", &n.reference}, {"VCO", &n.vco}, {"Floor", &n.floor}};
  out << "Contribution   Share      Jitter\n";
  for (const auto& [name, c] : parts) {
    if (!c->present) continue;
    // The field widths are matched to the heading printed above, so change them together. snprintf
    // cuts a line that is too long for the buffer and never writes past its end.
    std::snprintf(line, sizeof line, "%-13s %6.2f %%   %s\n", name,
                  100.0 * static_cast<double>(c->share),
                  JitterText(ContributionJitter(*c, n.carrier_hz)).c_str());
    out << line;
  }
  WriteJitterLines(out, n.figures);
}

// Used by the table and by the comment line of the CSV, so both describe a design in the same
// words. As in the JSON, BW is the computed F3.
std::string PartsLine(const DesignRecord& r) {
  return "BW " + FloatText(r.F3) + " Hz, DF " + FloatText(r.DF) + ", R1 " + FloatText(r.R1) +
         " ohms, C1 " + FloatText(r.C1) + " F, R2 " + FloatText(r.R2) + " ohms";
}

std::string CsvOf(const DesignRecord& r, const NoiseSources& s, const LoopNoise& n,
                  const DesignRecord* given) {
  std::string text =
      "# MORVA output phase noise, " + std::string(LoopWord(r)) + " loop: " + PartsLine(r) +
      "; output " + FloatText(checked::Store(n.carrier_hz)) + " Hz, band " +
      FloatText(checked::Store(n.from_hz)) + " to " + FloatText(checked::Store(n.to_hz)) + " Hz\n";
  text += "offset_hz,reference_dbc_per_hz,vco_dbc_per_hz,floor_dbc_per_hz,total_dbc_per_hz";
  // The heading and the rows below test the same pointer, which keeps their column counts equal.
  // `given` is null unless an optimum is being listed.
  if (given) text += ",given_total_dbc_per_hz";
  text += "\n";
  const auto cell = [](std::optional<double> v) {
    // A missing value leaves its cell empty but keeps the commas. With a reference profile alone,
    // a row reads like "1000,-100,,,-100": the total equals the only contribution.
    return v ? FloatText(checked::Store(*v)) : std::string();
  };
  for (double f : LogOffsets(n.from_hz, n.to_hz, kPointsPerDecade)) {
    const OutputPoint p = OutputPointAt(r, s, f);
    text += FloatText(checked::Store(f)) + "," + cell(p.reference_dbc) + "," + cell(p.vco_dbc) +
            "," + cell(p.floor_dbc) + "," + cell(p.total_dbc);
    // The given design is evaluated at the same offset with the same sources, so the two totals of
    // a row can be compared directly.
    if (given) text += "," + cell(OutputPointAt(*given, s, f).total_dbc);
    text += "\n";
  }
  return text;
}

// Works in a fixed order: check the options, read the profiles, obtain the design, settle the
// band, compute the noise, search the optimum if asked, build the text, write the -o file, and
// print last. Each step uses the results of those before it, and the first problem ends the run.
int RunNoise(const NoiseOptions& o, const CLI::App& app, std::ostream& out, std::ostream& err) {
  if (const auto problem = OptionProblem(o)) return BadInput(err, app, *problem);
  Profiles profiles;
  for (const auto& [path, into] :
       {std::pair{&o.ref_noise, &profiles.reference}, std::pair{&o.vco_noise, &profiles.vco}}) {
    if (const auto problem = ReadProfile(*path, *into)) return BadInput(err, app, *problem);
  }
  // Holds pointers into `profiles`, which is why that object lives to the end of the function and
  // is not touched again.
  const NoiseSources sources = profiles.Sources(o.floor_dbc);
  try {
    DesignRecord given;
    DesignFlags flags;
    // A copy, because the options are const here and the command has to be set before StoreInputs
    // runs.
    EngineOptions engine = o.engine;
    if (o.file) {
      ReadDesignFile(given, flags, *o.file);
      AnalyzeComponents(given);
      // Replaces the bandwidth that came with the file by the one the analysis found for its
      // components, so a search starts from the loop as built.
      given.BW = given.F3;
    } else {
      engine.command = o.optimum ? EngineCommand::Synthesize : EngineCommand::Analyze;
      StoreInputs(engine, given);
      // With --optimum `given` is itself a synthesized design, made for the typed BW and DF. The
      // search result is later set beside it.
      if (o.optimum) {
        RunNewDesign(given, flags, given.R2, engine.adjust_gains);
      } else {
        RunOldDesign(given, flags);
      }
    }
    const double from = o.from_hz.value_or(10.0);
    // The default upper edge needs the design's FR, so the band can be settled only now. An FR of
    // 500000 Hz gives 250000 Hz.
    const double to = o.to_hz.value_or(0.5 * static_cast<double>(given.FR));
    // OptionProblem saw only the typed edges, and a default can still cross one of them: --from
    // 300000 alone with an FR of 500000 Hz gives 300000 to 250000 Hz and ends here. The negated
    // form refuses NaN too.
    if (!(to > from)) {
      return BadInput(err, app,
                      "the band " + HertzText(from) + " to " + HertzText(to) +
                          " is empty (by default it ends at FR/2)");
    }
    const std::optional<LoopNoise> noise = LoopOutputNoise(given, sources, from, to);
    if (!noise) {
      return BadInput(
          err, app,
          "the band " + HertzText(from) + " to " + HertzText(to) + " lies outside the profiles");
    }
    std::vector<std::string> notes;
    if (!noise->cut_to.empty()) notes.push_back(CutNote(*noise));

    std::optional<NoiseOptimum> optimum;
    if (o.optimum) {
      // The wanted loop: as typed, or a loaded design's actual bandwidth
      // and damping with its R2, as the change-values screen starts from.
      DesignRecord wanted = given;
      // The search gets the band as asked for, not the edges after the cut. It works from the copy
      // `wanted`, so `given` remains the design to compare with.
      optimum = OptimumBandwidth(wanted, given.R2, engine.adjust_gains, sources, from, to);
      if (!optimum) return BadInput(err, app, "no bandwidth of the search could be designed");
      // With the least value at an edge, a bandwidth beyond the range might do better still. The
      // result is used all the same, and the note tells the user how far the search went.
      if (optimum->at_edge) {
        notes.push_back("the least jitter lies at an edge of the bandwidths searched, " +
                        HertzText(optimum->lowest_bw_hz) + " to " +
                        HertzText(optimum->highest_bw_hz));
      }
    }

    // What is shown and written: the optimum's loop when searched for,
    // with the given total beside it.
    const DesignRecord& shown = optimum ? optimum->best.record : given;
    // Like `shown`, a reference into `optimum` or `noise`, so neither may be reassigned from here
    // on. The two have to be chosen by the same condition, or a file would pair one design with
    // the noise of another.
    const LoopNoise& shown_noise = optimum ? optimum->best.noise : *noise;
    // The text is collected here and reaches `out` only after the -o file has been written, so a
    // failed write leaves no result on the output.
    std::ostringstream text;
    if (engine.json) {
      Json j;
      j["loop"] = LoopWord(given);
      j["detector"] = FloatJson(given.detector_type);
      // The keys at the top level, "output" included, describe the given design even after a
      // search. The best design has its main values in the flat optimum_ keys and its full
      // description under "optimum".
      j["design"] = DesignPartsJson(given);
      j["carrier_hz"] = FloatJson(checked::Store(noise->carrier_hz));
      j["from_hz"] = FloatJson(checked::Store(noise->from_hz));
      j["to_hz"] = FloatJson(checked::Store(noise->to_hz));
      AddJitterJson(j, noise->figures);
      j["contributions"] = ContributionsJson(*noise);
      if (optimum) {
        const NoiseDesign& b = optimum->best;
        j["optimum_bw_hz"] = FloatJson(b.record.F3);
        j["optimum_jitter_s"] = FloatJson(b.noise.figures.jitter_s);
        j["optimum_R1"] = FloatJson(b.record.R1);
        j["optimum_C1"] = FloatJson(b.record.C1);
        j["optimum_R2"] = FloatJson(b.record.R2);
        Json best;
        best["design"] = DesignPartsJson(b.record);
        AddJitterJson(best, b.noise.figures);
        best["contributions"] = ContributionsJson(b.noise);
        // Two plain numbers in braces become a JSON array, lowest bandwidth first.
        best["searched_bw_hz"] = {FloatJson(checked::Store(optimum->lowest_bw_hz)),
                                  FloatJson(checked::Store(optimum->highest_bw_hz))};
        best["designs"] = optimum->designs;
        best["output"] = OutputJson(b.record, sources, b.noise);
        j["optimum"] = best;
      }
      j["notes"] = notes;
      j["output"] = OutputJson(given, sources, *noise);
      text << j.dump() << "\n";
    } else {
      text << (given.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
           << NumberText(given.detector_type) << ": " << PartsLine(given) << "\n";
      text << "Output       " << HertzText(noise->carrier_hz) << " (N " << FloatText(given.N)
           << " x FR " << HertzText(given.FR) << ")\n";
      text << "Band         " << HertzText(noise->from_hz) << " to " << HertzText(noise->to_hz)
           << "\n\n";
      WriteTableOf(text, *noise);
      if (optimum) {
        const NoiseDesign& b = optimum->best;
        text << "\nLeast jitter " << PartsLine(b.record) << "\n";
        WriteTableOf(text, b.noise);
      }
    }
    if (o.output) {
      // As morva plot writes its files: replaced only when written whole,
      // a failure a run-time one.
      std::string bytes;
      // The check on -o has already refused other endings during the parse, so whatever is not a
      // picture here is a CSV.
      if (OutputKindOf(*o.output) == OutputKind::Picture) {
        ProgramConfig config = DefaultProgramConfig();
        ReadProgramConfig(config);
        Video video;
        video.SetGraphicsMode();
        NoisePicture picture;
        // The picture holds pointers to the design and its noise, not copies; they have to stay
        // valid until DrawNoisePicture returns.
        picture.design = &shown;
        picture.sources = sources;
        picture.noise = &shown_noise;
        // Null when there was no search, so the picture shows one design; otherwise the given loop
        // is handed over for its total to be drawn beside the optimum.
        picture.other = optimum ? &given : nullptr;
        picture.background = PlotColour(config.plot_background);
        picture.grid = PlotColour(config.grid_colour);
        DrawNoisePicture(video.Graphics(), picture);
        std::string error;
        if (!EncodePalettePng(GraphicsScreen::kWidth, GraphicsScreen::kHeight, RenderIndices(video),
                              kEgaPalette, bytes, error)) {
          // The name before `::` is looked up among namespaces and types only, so this is not the
          // stream parameter `err`.
          Fail(err::kOutOfMemory);
        }
      } else {
        bytes = CsvOf(shown, sources, shown_noise, optimum ? &given : nullptr);
      }
      ReplaceDesignFile(*o.output, bytes);
    }
    out << text.str();
    // Notes go to `err` and so stay out of the JSON or table on `out`.
    for (const std::string& note : notes) err << "morva noise: note: " << note << "\n";
  } catch (const RunError& failure) {
    // Reached from any step since the design was read, the writing of the file included. Nothing
    // has been printed to `out` if the failure came before the text was sent.
    return RunTimeFailure(err, failure.code);
  }
  return 0;
}

}  // namespace

// Registers the options and returns the function that runs the command after the parse. The order
// matters: get_option throws for a name not yet registered, so AddEngineOptions and the --r1 and
// --c1 options have to come before the lists that look names up.
BatchCommand AddNoiseCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "noise",
      "The phase noise and RMS jitter at the VCO output of a loop as built, from measured "
      "reference and VCO profiles and a detector floor; with --optimum the loop bandwidth "
      "that gives the least jitter");
  app->footer(
      "The design is that of a design file (--file) or the options of analyze; with\n"
      "--optimum those of synthesize (the wanted BW and DF, the gains, R2). Profiles\n"
      "are files as morva jitter reads them: the reference measured at FR, the VCO\n"
      "free-running at its output. At the output N*FR:\n"
      "  L = L_ref*|N*H|^2 + L_vco*|1-H|^2 + L_floor*|N*H|^2\n"
      "with H the exact closed loop of the analysis, G = K*F(s)/s with the filter\n"
      "KO*(1+s*T2)/(1+s*KO*T1) (passive (1+s*T2)/(1+s*T1)), not the high-gain form\n"
      "of the Bode plot. The band (10 Hz to FR/2 by default) is cut to the profiles,\n"
      "with a note. --optimum synthesises bandwidths from a tenth of the band's\n"
      "lower edge to ten times its upper edge (at most FR/2) and finds the one with\n"
      "the least jitter; -o then draws or lists that design, the given total beside.\n"
      "FILE ending in .png receives a picture in the manner of the Bode plot, .csv\n"
      "the output's L(f) and each contribution, 20 points a decade.\n"
      "\n"
      "Examples:\n"
      "  morva noise --loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 \\\n"
      "              --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 \\\n"
      "              --ref-noise reference.txt --vco-noise vco.txt -o noise.png\n"
      "  morva noise --loop active --detector 1 --bw 10000 --df 0.707 --kv 5000000 \\\n"
      "              --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 \\\n"
      "              --ref-noise reference.txt --vco-noise vco.txt --optimum --json\n");
  // Shared by the option callbacks and the returned function, as the options are filled in long
  // after this function has returned.
  auto o = std::make_shared<NoiseOptions>();
  // A callback sets the optional only when the option is typed, so an empty optional means that it
  // was not given. The other file options work the same way.
  app->add_option_function<std::string>(
         "--file", [o](const std::string& name) { o->file = name; },
         "The design file as typed in the program, without .MRV")
      ->type_name("NAME");
  // Brings in the options of synthesize, which have no R1 or C1; those two are added next for a
  // loop given by its components.
  AddEngineOptions(*app, o->engine, EngineCommand::Synthesize, false);
  o->component_options.push_back(AddNumberOption(
      *app, "--r1", o->engine.R1, "The filter resistor R1 (without --optimum)", "OHMS"));
  o->component_options.push_back(AddNumberOption(
      *app, "--c1", o->engine.C1, "The filter capacitor C1 (without --optimum)", "FARADS"));
  for (const char* name : {"--bw", "--df"}) o->wanted_options.push_back(app->get_option(name));
  // Each option that describes the design has to be in this list: one left out would be accepted
  // beside --file without a word, and OptionProblem would not notice when it is missing. --ko is
  // listed for the first reason only.
  for (const char* name : {"--loop", "--detector", "--r1", "--c1", "--r2", "--bw", "--df", "--kv",
                           "--kd", "--ka", "--ko", "--n", "--fr"}) {
    o->design_options.push_back(app->get_option(name));
  }
  // This text and the next two replace the descriptions AddEngineOptions gave, since here the
  // meaning of these options depends on --optimum.
  app->get_option("--r2")->description(
      "The filter resistor R2 (with --optimum as the R2 selection takes it, 1000 by default)");
  app->get_option("--bw")->description("The wanted 3 dB loop bandwidth (with --optimum)");
  app->get_option("--df")->description("The wanted damping factor (with --optimum)");
  app->add_option_function<std::string>(
         "--ref-noise", [o](const std::string& path) { o->ref_noise = path; },
         "The reference's phase-noise profile, measured at FR")
      ->type_name("FILE");
  app->add_option_function<std::string>(
         "--vco-noise", [o](const std::string& path) { o->vco_noise = path; },
         "The free-running VCO's phase-noise profile, at its output")
      ->type_name("FILE");
  AddOptionalLevel(*app, "--floor", o->floor_dbc,
                   "A flat detector and divider floor in dBc/Hz, referred to the detector "
                   "input");
  AddOptionalNumber(*app, "--from", o->from_hz, "The lower edge of the band (10 Hz by default)",
                    "HZ");
  AddOptionalNumber(*app, "--to", o->to_hz, "The upper edge of the band (FR/2 by default)", "HZ");
  app->add_flag("--optimum", o->optimum,
                "Search the bandwidth whose synthesised loop has the least jitter over the band");
  // The flag sets the value for the design code, while the returned pointer lets OptionProblem
  // refuse it without --optimum.
  o->adjust_gains = app->add_flag("--adjust-gains", o->engine.adjust_gains,
                                  "With --optimum: answer every gain-margin warning by raising KO "
                                  "or KA to reach 20 dB, as F10 does");
  app->add_flag("--json", o->engine.json, "Print one JSON object instead of the table");
  app->add_option_function<std::string>(
         "-o", [o](const std::string& path) { o->output = path; },
         "Also write the output noise: NAME.png or NAME.csv")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& path) -> std::string {
            // For a CLI11 validator an empty string means accepted. A wrong ending is thus refused
            // during the parse, before a profile is read or a search is started.
            if (OutputKindOf(path)) return {};
            return "wants a file name ending in .png or .csv, not \"" + path + "\"";
          },
          ""));
  return {app,
          [o, app](std::ostream& out, std::ostream& err) { return RunNoise(*o, *app, out, err); }};
}

}  // namespace morva
