// `morva plot bode|step`: the plot screens as pictures and as data, drawn by
// the same code as the interactive program's, on a program that shows
// nothing and answers every warning with Enter.

#include <CLI/CLI.hpp>

#include <cctype>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/start_up.h"
#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/figures.h"
#include "design/number_format.h"
#include "design/warnings.h"
#include "files/design_file.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"
#include "plots/design_runs.h"
#include "plots/response_model.h"
#include "screens/bode_plot.h"
#include "screens/step_response.h"

namespace morva {

namespace {

enum class PlotKind { Bode, Step };
enum class OutputKind { Picture, Data };

struct PlotOptions {
  PlotKind kind = PlotKind::Bode;
  std::optional<std::string> file;
  EngineOptions engine;
  std::vector<CLI::Option*> design_options;
  std::vector<CLI::Option*> needed_options;
  long long range = 120;
  int offset = 161;
  std::optional<long long> decade;
  std::string output;
  long long scale = 1;
};

// A program's machine that shows nothing: each key it is asked for is Enter
// (the warnings of a drawing are answered as a user who goes on answers
// them), and its clock moves only while the program pauses.
class BatchBackend final : public Backend {
 public:
  void Present(const Video&) override {}
  KeyCode PollKey() override { return key::kEnter; }
  double TimeOfDay() override { return clock_s_; }
  void Pause(double seconds) override {
    if (seconds > 0) clock_s_ += seconds;
  }
  DateTime Now() override { return DateTime{}; }
  void Bell() override {}

 private:
  double clock_s_ = 0;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<OutputKind> OutputKindOf(const std::string& path) {
  const std::string lower = Lower(path);
  if (lower.size() > 4 && lower.ends_with(".png")) return OutputKind::Picture;
  if (lower.size() > 4 && lower.ends_with(".csv")) return OutputKind::Data;
  return std::nullopt;
}

struct BodeRow {
  int sample;
  float hz;
  FrequencyResponse response;
  Markers markers;
};

std::string MarkerWords(const Markers& m) {
  std::string words;
  const std::pair<bool, const char*> found[] = {
      {m.fn, "fn"}, {m.f1, "f1"}, {m.f2, "f2"}, {m.fx, "fx"}, {m.fr, "fr"}};
  for (const auto& [on, name] : found) {
    if (on) words += (words.empty() ? "" : " ") + std::string(name);
  }
  return words;
}

std::string DesignWords(const DesignRecord& r) {
  return std::string(LoopWord(r)) + " loop, detector " + NumberText(r.detector_type);
}

std::string BodeCsv(const Program& program, const std::vector<BodeRow>& rows) {
  const DesignRecord& r = program.record;
  const int d = program.plot.decade_exponent;
  std::string text = "# MORVA Bode plot, " + DesignWords(r) + ": " + std::to_string(rows.size()) +
                     " samples from " + FloatText(SampleFrequency(d, 1)) + " to " +
                     FloatText(SampleFrequency(d, kSweepSamples)) + " Hz (decade exponent " +
                     std::to_string(d) + ")\n";
  text += "# marker,frequency_hz\n";
  // The plot's markers, each named by its figure in lower case.
  for (const FigureId id : {FigureId::FN, FigureId::F1, FigureId::F2, FigureId::FX, FigureId::FR}) {
    text += "# " + Lower(std::string(FigureEntry(id).name)) + "," + FloatText(FigureValue(r, id)) +
            "\n";
  }
  text +=
      "sample,frequency_hz,filter_db,closed_loop_db,error_db,phase_margin_deg,open_loop_db,"
      "markers\n";
  for (const BodeRow& row : rows) {
    const FrequencyResponse& v = row.response;
    // The phase-margin curve: PHI = 0 is a margin of 90 degrees, -90 one of 0.
    const float margin = checked::Store(90.0 + v.PHI);
    text += std::to_string(row.sample) + "," + FloatText(row.hz) + "," + FloatText(v.filter_db) +
            "," + FloatText(v.closed_loop_db) + "," + FloatText(v.error_db) + "," +
            FloatText(margin) + "," + FloatText(v.open_loop_db) + "," + MarkerWords(row.markers) +
            "\n";
  }
  return text;
}

std::string StepCsv(const Program& program) {
  const DesignRecord& r = program.record;
  std::string text = "# MORVA step response, " + DesignWords(r) + ": damping " + FloatText(r.DF) +
                     ", WN " + FloatText(r.WN) + " rad/s, TL " + FloatText(r.TL) + " s\n";
  text += "sample,time_s,time_constants,frequency_step_deg,phase_step_deg\n";
  for (int i = 1; i <= kSweepSamples; ++i) {
    const StepSample s = StepResponseAt(i, r.DF);
    const float x = checked::Store((i - 1) / 48.0);
    const float t = checked::Store(checked::Div(i - 1, 48.0 * r.WN));
    text += std::to_string(i) + "," + FloatText(t) + "," + FloatText(x) + "," + FloatText(s.A) +
            "," + FloatText(s.B) + "\n";
  }
  return text;
}

// The picture enlarged `scale` times.
std::vector<std::uint8_t> Scaled(const std::vector<std::uint8_t>& pixels, int scale) {
  if (scale == 1) return pixels;
  const int w = GraphicsScreen::kWidth;
  const int h = GraphicsScreen::kHeight;
  std::vector<std::uint8_t> big(pixels.size() * static_cast<std::size_t>(scale * scale));
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      big[static_cast<std::size_t>(y) * static_cast<std::size_t>(w * scale) +
          static_cast<std::size_t>(x)] =
          pixels[static_cast<std::size_t>(y / scale) * w + static_cast<std::size_t>(x / scale)];
    }
  }
  return big;
}

// The warnings the first drawing of this design shows, from the same road
// on a copy.
DesignRun WarningsOf(const Program& program) {
  DesignRecord record = program.record;
  DesignFlags flags = program.flags;
  return RunPlotAnalysis(record, flags, false);
}

int RunPlot(const PlotOptions& o, const CLI::App& app, std::ostream& err) {
  if (o.file) {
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
  BatchBackend backend;
  Program program(backend, Options{});
  std::vector<BodeRow> rows;
  DesignRun run;
  try {
    // Start-up reads MORVA.CFG for the plots' colours and closed-loop scaling.
    StartUp(program);
    if (o.file) {
      // As the load dialogue: the file read and analysed, the flag set.
      ReadDesignFile(program.record, program.flags, *o.file);
    } else {
      // As old design entry: the inputs stored and analysed.
      StoreInputs(o.engine, program.record);
      AnalyzeComponents(program.record);
      program.record.BW = program.record.F3;
    }
    run = WarningsOf(program);
    program.plot.magnitude_range = static_cast<int>(o.range);
    program.plot.vertical_offset = o.offset;
    const auto keep = [&rows](int sample, const FrequencyResponse& response,
                              const Markers& markers) {
      rows.push_back({sample, 0, response, markers});
    };
    EnterBodePlot(program, keep);
    if (o.decade && *o.decade != program.plot.decade_exponent) {
      // As the arrow keys move the window, to a drawing of its own.
      rows.clear();
      program.plot.decade_exponent = static_cast<int>(*o.decade);
      DrawBodePlot(program, keep);
    }
    for (BodeRow& row : rows) row.hz = SampleFrequency(program.plot.decade_exponent, row.sample);
    if (o.kind == PlotKind::Step) StepResponse(program);
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }

  // The file is replaced only when it is written whole; one that cannot be
  // is a run-time failure, as a design file that cannot be saved.
  try {
    std::string bytes;
    if (OutputKindOf(o.output) == OutputKind::Picture) {
      const int scale = static_cast<int>(o.scale);
      std::string error;
      if (!EncodePalettePng(GraphicsScreen::kWidth * scale, GraphicsScreen::kHeight * scale,
                            Scaled(RenderIndices(program.video), scale), kEgaPalette, bytes,
                            error)) {
        Fail(err::kOutOfMemory);
      }
    } else {
      bytes = o.kind == PlotKind::Bode ? BodeCsv(program, rows) : StepCsv(program);
    }
    ReplaceDesignFile(o.output, bytes);
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  for (int code : run.warnings) {
    err << "morva plot: warning: " << WarningText(code) << "\n";
  }
  return 0;
}

CLI::Validator WordCheck(std::vector<std::string> words, std::string wanted) {
  return CLI::Validator(
      [words, wanted](std::string& word) -> std::string {
        for (const std::string& w : words) {
          if (Lower(word) == w) return {};
        }
        return "wants " + wanted + ", not \"" + word + "\"";
      },
      "");
}

}  // namespace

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
  auto o = std::make_shared<PlotOptions>();
  app->add_option_function<std::string>(
         "KIND",
         [o](const std::string& word) {
           o->kind = Lower(word) == "step" ? PlotKind::Step : PlotKind::Bode;
         },
         "bode (the Bode plot) or step (the step response)")
      ->type_name("")
      ->check(WordCheck({"bode", "step"}, "bode or step"))
      ->required();
  app->add_option_function<std::string>(
         "--file", [o](const std::string& name) { o->file = name; },
         "The design file as typed in the program, without .MRV")
      ->type_name("NAME");
  o->needed_options = AddEngineOptions(*app, o->engine, EngineCommand::Analyze, false);
  for (const char* name : {"--loop", "--detector", "--r1", "--c1", "--r2", "--kv", "--kd", "--ka",
                           "--ko", "--n", "--fr"}) {
    o->design_options.push_back(app->get_option(name));
  }
  AddWholeNumberOption(*app, "--range", o->range, 30, 300,
                       "The Bode plot's magnitude range in dB, a multiple of 30 (120 by default)",
                       "R")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            if (std::stoll(text) % 30 == 0) return {};
            return "wants a multiple of 30 from 30 to 300, not \"" + text + "\"";
          },
          ""));
  app->add_option_function<std::string>(
         "--offset",
         [o](const std::string& word) {
           const std::string w = Lower(word);
           o->offset = w == "top" ? kBodeTop : w == "bottom" ? kBodeBottom : 161;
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
            if (OutputKindOf(path)) return {};
            return "wants a file name ending in .png or .csv, not \"" + path + "\"";
          },
          ""));
  AddWholeNumberOption(*app, "--scale", o->scale, 1, 8,
                       "Each screen pixel as N by N pixels of the picture (1 by default)", "N");
  return {app, [o, app](std::ostream&, std::ostream& err) { return RunPlot(*o, *app, err); }};
}

}  // namespace morva
