// Every output that shows the design's figures, byte for byte against files
// kept beside this test: the results page, the printed report and the batch
// table over records whose values sit on each side of the unit bounds, and
// the batch commands' tables, JSON and CSV headers for the designs whose
// figures are computed differently (both loops, a failed pull-in test, a
// detector outside 1 to 6, standard values, a tolerance spread).
//
// MORVA_UPDATE_GOLDENS=1 rewrites the files from what the program prints.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cli/engine_output.h"
#include "design/captions.h"
#include "files/documentation.h"
#include "files/memory_channel.h"
#include "platform/cp437_utf8.h"
#include "platform/glyphs.h"
#include "platform/run_error.h"
#include "screens/show_results.h"
#include "support/cli_support.h"
#include "support/fake_backend.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"
#include "support/update_goldens.h"

namespace morva {
namespace {

using testing::Args;
using testing::RunMorva;
using testing::StandardDesign;
using testing::TempDir;
using testing::WantedLoop;
using testing::With;

const std::filesystem::path kGoldens =
    std::filesystem::path(MORVA_SOURCE_DIR) / "tests/cli/figure_outputs";

// Compares `got` with the golden file NAME, naming the first line that
// differs; rewrites the file when asked to.
void ExpectGolden(const std::string& name, const std::string& got) {
  const std::filesystem::path path = kGoldens / name;
  if (testing::UpdatingGoldens()) {
    std::filesystem::create_directories(kGoldens);
    testing::WriteFile(path, got);
    return;
  }
  const std::string want = testing::ReadFile(path);
  if (want == got) return;
  std::istringstream w(want), g(got);
  std::string wl, gl;
  for (int line = 1;; ++line) {
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    if (!more_w && !more_g) break;
    if (!more_w || !more_g || wl != gl) {
      ADD_FAILURE() << name << " differs at line " << line << "\n want: \"" << wl << "\"\n  got: \""
                    << gl << "\"";
      return;
    }
  }
  ADD_FAILURE() << name << " differs";
}

// A record whose every shown value is `scale` times a base value, so that
// the cases below put the figures on both sides of their unit bounds.
struct Values {
  const char* name;
  float frequency;  // FN, FX, F3, FL, FT, FP, noise bandwidth, F1, F2, FR
  float time;       // TL, TP, T1, T2
  float ohms;       // R1, R2
  float farads;     // C1
  float ratio;      // KA, KO, N
  float kv;         // KV as held, rad/s/V
  float plain;      // DF, KD, dB and degree figures
  float loop_type;
  float detector_type;
};

DesignRecord RecordOf(const Values& v) {
  DesignRecord r;
  r.loop_type = v.loop_type;
  r.detector_type = v.detector_type;
  r.FN = v.frequency;
  r.FX = v.frequency * 1.5f;
  r.F3 = v.frequency * 2;
  r.BW = r.F3;
  r.FL = v.frequency * 0.75f;
  r.FT = v.frequency * 3;
  r.FP = v.frequency * 5;
  r.noise_bandwidth = v.frequency * 2.5f;
  r.F1 = v.frequency * 0.125f;
  r.F2 = v.frequency * 0.5f;
  r.FR = v.frequency * 7;
  r.TL = v.time;
  r.TP = v.time * 3;
  r.T1 = v.time * 1.25f;
  r.T2 = v.time * 0.75f;
  r.R1 = v.ohms;
  r.R2 = v.ohms * 0.5f;
  r.C1 = v.farads;
  r.KA = v.ratio;
  r.KO = v.ratio * 4;
  r.N = v.ratio * 0.5f;
  r.KV = v.kv;
  r.DF = v.plain;
  r.KD = v.plain * 0.25f;
  r.ref_suppression = -v.plain * 3;
  r.noise_n_bw_fr = v.plain * 2;
  r.vco_noise = -v.plain * 4;
  r.phase_margin = v.plain * 6;
  r.gain_margin_lo = v.plain * 5;
  r.gain_margin_hi = -v.plain * 0.5f;
  r.K = v.frequency * 9;
  r.WN = v.frequency * 6;
  return r;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const Values kCases[] = {
    {"small", 12.3456f, 0.0005f, 999, 4.7e-9f, 10, 1000, 0.7f, 0, 1},
    {"below_bounds", 13999.9f, 0.0007f, 99999, 9.9e-9f, 99999, 99999, 0.999f, 1, 5},
    {"at_bounds", 100000, 0.001f, 100000, 1e-8f, 100000, 100000, 1, 0, 6},
    {"seconds", 123456789.0f, 2.5f, 999999, 4.7e-8f, 123456, 5000000 * 6.2831855f, 65.146f, 0, 4},
    {"megaseconds", 1e9f, 250000, 1000000, 4.7e-5f, 1e7f, 1e9f, 12345.6f, 1, 2},
    {"overlong", 1e15f, 2000, 5e11f, 3, 1e13f, 1e14f, 1e8f, 0, 3},
    {"negative", -4.5f, -0.25f, -100, -1e-6f, -3, -500, -0.5f, 1, 1},
    {"zero", 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"infinite", kInf, kInf, kInf, kInf, kInf, kInf, kInf, 0, 1},
    {"not_a_number", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 1, 6},
};

// The text screen as rows of characters (in UTF-8), then the same rows as
// foreground and background colour digits.
std::string ScreenText(const TextScreen& t) {
  std::string text, colours;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    std::string fg, bg;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = t.At(row, column);
      AppendUtf8(text, Cp437ToUnicode(cell.ch));
      fg += "0123456789abcdef"[cell.attr & 15];
      bg += "0123456789abcdef"[cell.attr >> 4];
    }
    text += "\n";
    colours += fg + " " + bg + "\n";
  }
  return text + colours;
}

// Runs one output and takes what it wrote; a run-time failure is recorded
// after what was written before it.
template <typename Run, typename Written>
std::string Outcome(Run run, Written written) {
  try {
    run();
  } catch (const RunError& failure) {
    return written() + "[error " + std::to_string(failure.code) + "]\n";
  }
  return written();
}

TEST(FigureOutputs, ResultsPageReportAndTableAcrossTheUnitBounds) {
  for (const Values& v : kCases) {
    SCOPED_TRACE(v.name);
    const DesignRecord record = RecordOf(v);
    testing::Fixture f;
    f.program.record = record;
    const std::string screen =
        Outcome([&] { EXPECT_EQ(ShowResults(f.program), Screen::OptionMenu); },
                [&] { return ScreenText(f.program.video.Text()); });
    MemoryPrinterChannel printer;
    const std::string report = Outcome(
        [&] {
          PrintDocumentation(record, printer, DateTime{2026, 12, 24, 10, 30, 0});
        },
        [&] { return printer.bytes; });
    std::string table;
    for (const bool computed : {true, false}) {
      DesignRun run;
      run.figures_computed = computed;
      std::ostringstream text;
      table += Outcome([&] { WriteDesignTable(text, record, run); }, [&] { return text.str(); });
      table += "----\n";
    }
    DesignRun run;
    run.figures_computed = true;
    std::ostringstream text;
    const std::string json =
        Outcome([&] { WriteDesignJson(text, record, run); }, [&] { return text.str(); });
    ExpectGolden(std::string(v.name) + ".results", screen);
    ExpectGolden(std::string(v.name) + ".report", report);
    ExpectGolden(std::string(v.name) + ".table", table + json);
  }
}

// The batch commands as the command line runs them.
struct Command {
  const char* name;
  Args args;
};

const Args kLargeDesign = {"--loop", "active",  "--detector", "6",       "--r1", "2200000",
                           "--c1",   "4.7E-12", "--r2",       "150000",  "--kv", "90000000",
                           "--kd",   "1.5",     "--ka",       "250000",  "--ko", "3000000",
                           "--n",    "64",      "--fr",       "25000000"};

const Command kCommands[] = {
    {"analyze_active", With({"analyze"}, StandardDesign("active", "1"))},
    {"analyze_active_json", With({"analyze"}, With(StandardDesign("active", "1"), {"--json"}))},
    {"analyze_passive", With({"analyze"}, StandardDesign("passive", "5"))},
    {"analyze_passive_json", With({"analyze"}, With(StandardDesign("passive", "5"), {"--json"}))},
    {"analyze_large", With({"analyze"}, kLargeDesign)},
    {"analyze_large_json", With({"analyze"}, With(kLargeDesign, {"--json"}))},
    {"analyze_failed_pull_in",
     With({"analyze"}, With(StandardDesign("active", "1"), {"--ka", "0.001"}))},
    {"analyze_failed_pull_in_json",
     With({"analyze"}, With(StandardDesign("active", "1"), {"--ka", "0.001", "--json"}))},
    {"analyze_detector_7", With({"analyze"}, StandardDesign("active", "7"))},
    {"analyze_detector_7_json", With({"analyze"}, With(StandardDesign("active", "7"), {"--json"}))},
    {"synthesize_active", With({"synthesize"}, WantedLoop("active"))},
    {"synthesize_passive_json", With({"synthesize"}, With(WantedLoop("passive", "5"), {"--json"}))},
    {"standard_active", With({"synthesize"}, With(WantedLoop("active"), {"--series", "E24"}))},
    {"standard_active_json",
     With({"synthesize"}, With(WantedLoop("active"), {"--series", "E24", "--json"}))},
    {"standard_passive", With({"synthesize"}, With(WantedLoop("passive", "6"),
                                                   {"--series", "E6", "--c-series", "E6"}))},
    {"standard_failed_pull_in",
     With({"synthesize"}, With(WantedLoop("active"), {"--ka", "0.001", "--series", "E6"}))},
    {"standard_failed_pull_in_json",
     With({"synthesize"},
          With(WantedLoop("active"), {"--ka", "0.001", "--series", "E6", "--json"}))},
    {"tolerance_active",
     With({"tolerance"}, With(StandardDesign("active", "1"),
                              {"--r-tol", "1", "--c-tol", "5", "--samples", "50"}))},
    {"tolerance_active_json",
     With({"tolerance"}, With(StandardDesign("active", "1"),
                              {"--r-tol", "1", "--c-tol", "5", "--samples", "50", "--json"}))},
    {"tolerance_detector_7",
     With({"tolerance"}, With(StandardDesign("passive", "7"),
                              {"--r-tol", "1", "--c-tol", "5", "--samples", "20"}))},
};

TEST(FigureOutputs, BatchCommandsPrintTheirFigures) {
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    const TempDir dir("morva-figure-outputs");
    const auto run = RunMorva(dir.path(), c.args);
    ExpectGolden(std::string(c.name) + ".out",
                 "status " + std::to_string(run.status) + "\n" + dir.Read("stdout.txt"));
  }
}

// The lines of a plot table before its samples, and the first sample.
std::string CsvHead(const std::string& csv) {
  std::istringstream in(csv);
  std::string head, line;
  while (std::getline(in, line)) {
    head += line + "\n";
    if (!line.empty() && line[0] != '#' && line.rfind("sample", 0) != 0) break;
  }
  return head;
}

TEST(FigureOutputs, PlotTablesNameTheFiguresInTheirHeaders) {
  const Command plots[] = {
      {"plot_bode_active", With({"plot", "bode", "-o", "x.csv"}, StandardDesign("active", "1"))},
      {"plot_bode_large", With({"plot", "bode", "-o", "x.csv"}, kLargeDesign)},
      {"plot_step_passive", With({"plot", "step", "-o", "x.csv"}, StandardDesign("passive", "5"))},
  };
  for (const Command& c : plots) {
    SCOPED_TRACE(c.name);
    const TempDir dir("morva-figure-csv");
    const auto run = RunMorva(dir.path(), c.args);
    ASSERT_EQ(run.status, 0) << dir.Read("stderr.txt");
    ExpectGolden(std::string(c.name) + ".csv", CsvHead(dir.Read("x.csv")));
  }
}

}  // namespace
}  // namespace morva
