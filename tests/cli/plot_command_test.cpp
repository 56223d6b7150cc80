// `morva plot`: the pictures are the plot screens as a headless session
// snapshots them, the tables the samples the screen draws.

#include <gtest/gtest.h>
#include <png.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "design/analysis.h"
#include "plots/bode_drawing.h"
#include "plots/response_model.h"
#include "support/png_picture.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using Args = std::vector<std::string>;
using testing::RunMorva;
using testing::TempDir;

using testing::Picture;

// Runs the program in temporary folders and holds the plot command against two references:
// snapshots of a headless session for the pictures, and samples computed here with the drawing's
// own functions for the tables. A Design keeps its values once and gives them as options, as
// engine inputs and as keystrokes, so the sides cannot drift apart. Each run leaves its error
// output in stderr.txt of the folder, to be read before the next run there. A picture that cannot
// be read is recorded as a failure without ending the test.
Picture ReadPicture(const std::filesystem::path& path) {
  std::string error;
  const Picture picture = testing::ReadPicture(path, error);
  if (!error.empty()) ADD_FAILURE() << error;
  return picture;
}

// How many pixels differ, for a readable failure.
int DifferentPixels(const Picture& a, const Picture& b) {
  // Pictures of different size give -1, which no caller takes for equal, and the loop below never
  // reads past the end of b.
  if (a.rgb.size() != b.rgb.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    // The whole comparison yields 0 or 1, so a pixel counts once however many of its channels
    // differ.
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  }
  return n;
}

// A design as analyze takes it and as old design entry types it.
struct Design {
  std::string loop;  // "active" or "passive"
  std::string detector;
  // Kept as text so that the command line and the keys carry the same characters; only Engine
  // turns them into numbers. KO is empty for a passive loop.
  std::string R1, C1, R2, KV, KD, KA, KO, N, FR;

  Args Options() const {
    Args args = {"--loop", loop, "--detector", detector, "--r1", R1, "--c1", C1, "--r2", R2,
                 "--kv",   KV,   "--kd",       KD,       "--ka", KA, "--n",  N,  "--fr", FR};
    if (loop == "active") args.insert(args.end(), {"--ko", KO});
    return args;
  }
  // The same design as those options give it to the analysis.
  EngineOptions Engine() const {
    EngineOptions o;
    o.loop_type = loop == "active" ? kActiveLoop : kPassiveLoop;
    o.detector_type = std::stod(detector);
    o.R1 = std::stod(R1);
    o.C1 = std::stod(C1);
    o.R2 = std::stod(R2);
    o.KV_hz_per_v = std::stod(KV);
    o.KD = std::stod(KD);
    o.KA = std::stod(KA);
    // std::stod throws on an empty string, so the KO of a passive loop must not be converted.
    if (loop == "active") o.KO = std::stod(KO);
    o.N = std::stod(N);
    o.FR = std::stod(FR);
    return o;
  }
  // F2, M, the loop type, the fields and the detector pop-up.
  std::string Keys() const {
    // Each value is quoted and followed by Enter and a space, so that pieces can be joined
    // directly: 15000 becomes "15000" Enter.
    const auto typed = [](const std::string& v) { return "\"" + v + "\" Enter "; };
    // The design is entered through a menu where 1 picks the active loop and 2 the passive one.
    // For kActive the script starts F2 "m" "1" "15000" Enter.
    std::string keys = "F2 \"m\" \"" + std::string(loop == "active" ? "1" : "2") + "\" ";
    keys += typed(R1) + typed(C1) + typed(R2) + typed(KV) + typed(KD);
    // The detector pop-up comes between KD and KA and takes its digit without Enter; an Enter here
    // would go to the next field.
    keys += "\"" + detector + "\" " + typed(KA);
    if (loop == "active") keys += typed(KO);
    return keys + typed(N) + typed(FR);
  }
};

// The values stand in the order of the members: loop, detector, R1, C1, R2, KV, KD, KA, KO, N, FR.
const Design kActive = {"active", "1",  "15000",  "0.047E-6", "1000",  "5000000",
                        "0.796",  "10", "100000", "400",      "500000"};
const Design kPassive = {"passive", "5",  "15000", "0.047E-6", "1000",  "5000000",
                         "0.796",   "10", "",      "400",      "500000"};
// KA = 3 with KO = 100: both gain margins below 20 dB, warned over the plot.
const Design kLowMargins = {"active", "6", "15000", "0.047E-6", "1000",  "5000000",
                            "0.796",  "3", "100",   "400",      "500000"};

// Takes its list by value and leaves the caller's alone. The order matters when an option is
// repeated: "--r1 0" added after "--r1 15000" is expected to win in the failure cases below.
Args With(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs a headless session in `dir` and gives its snapshot NAME.png.
Picture Snapshot(const TempDir& dir, const std::string& keys, const std::string& name) {
  // The snapshot is the last word of the script, so it shows the screen as the keys before it left
  // it.
  dir.Write("keys.script", keys + " snap:" + name + "\n");
  const auto run = RunMorva(dir.path(), {"--headless", "--script", "keys.script", "--out", "snaps",
                                         "--now", "2026-12-24 10:30:00"});
  EXPECT_EQ(run.status, 0) << dir.Read("stderr.txt");
  return ReadPicture(dir / ("snaps/" + name + ".png"));
}

Picture Plotted(const TempDir& dir, const Args& args) {
  // The first word of args must be the kind, bode or step, since it has to follow "plot" directly.
  // Every call writes the same plotted.png over the last one.
  const auto run = RunMorva(dir.path(), With({"plot"}, With(args, {"-o", "plotted.png"})));
  EXPECT_EQ(run.status, 0) << dir.Read("stderr.txt");
  return ReadPicture(dir / "plotted.png");
}

TEST(PlotCommand, PicturesAreTheHeadlessSnapshotsPixelForPixel) {
  // The session reaches a scale by keys and the command names it outright. One Left matches decade
  // 3 and two Rights match decade 6, so both designs start from decade 4.
  const struct {
    const char* what;
    Design design;
    std::string keys;  // after the design's, before the snapshot
    Args options;      // after the design's
    const char* config;
  } cases[] = {
      {"bode, active", kActive, "", {"bode"}, nullptr},
      {"step, active", kActive, "Tab", {"step"}, nullptr},
      {"bode, passive, scales moved",
       kPassive,
       "Up Up PgDn Left",
       {"bode", "--range", "60", "--offset", "TOP", "--decade", "3"},
       nullptr},
      {"bode, bottom, wide range, upper decade",
       kActive,
       "Down Down Down PgUp Right Right",
       {"bode", "--range", "210", "--offset", "bottom", "--decade", "6"},
       nullptr},
      {"step, passive, after moved scales",
       kPassive,
       "Down Tab",
       {"step", "--range", "150"},
       nullptr},
      {"bode, MORVA.CFG colours and scaling", kActive, "", {"bode"}, "4, 14, 1\r\n"},
      {"step, MORVA.CFG colours", kPassive, "Tab", {"step"}, "2, 0, 0\r\n"},
      {"bode, warnings answered over the plot", kLowMargins, "Enter Enter", {"bode"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that the MORVA.CFG of one does not colour the next.
    const TempDir dir("morva-plot");
    // Written before either run, because the session and the command both work in this folder and
    // must find the same settings.
    if (c.config) dir.Write("MORVA.CFG", c.config);
    const Picture session = Snapshot(dir, c.design.Keys() + c.keys, "plot");
    // The kind is taken off the front and the design's options are put behind it, then the scales:
    // bode, --loop passive and so on, --range 60.
    const Args options =
        With({c.options.front()},
             With(c.design.Options(), Args(c.options.begin() + 1, c.options.end())));
    const Picture plotted = Plotted(dir, options);
    EXPECT_EQ(plotted.width, 640u);
    EXPECT_EQ(plotted.height, 350u);
    EXPECT_EQ(DifferentPixels(plotted, session), 0);
  }
}

// A design file: loaded as the load dialogue loads it, drawn without
// warnings as a loaded design always is.
TEST(PlotCommand, ADesignFileIsDrawnAsTheLoadDialogueLoadsIt) {
  const TempDir dir("morva-plot-file");
  // This design draws two gain margin warnings when it is given as options, so an empty error
  // output below shows that loading is what leaves them out.
  ASSERT_EQ(RunMorva(dir.path(), With({"analyze"}, With(kLowMargins.Options(), {"--save", "low"})))
                .status,
            0);
  for (const auto& [kind, keys] : {std::pair{"bode", ""}, std::pair{"step", "Tab"}}) {
    SCOPED_TRACE(kind);
    const Picture session = Snapshot(dir, std::string("F2 \"s\" \"low\" Enter ") + keys, "plot");
    EXPECT_EQ(DifferentPixels(Plotted(dir, {kind, "--file", "low"}), session), 0);
    // Plotted ran after the snapshot, so stderr.txt now holds the output of the command and not
    // that of the session.
    EXPECT_EQ(dir.Read("stderr.txt"), "") << "no warnings for a loaded design";
  }
}

TEST(PlotCommand, ScaleEnlargesEachPixel) {
  const TempDir dir("morva-plot-scale");
  const Picture one = Plotted(dir, With({"bode"}, kActive.Options()));
  const Picture three = Plotted(dir, With({"bode", "--scale", "3"}, kActive.Options()));
  // The size is asserted first because the loops index the small picture by y / 3 and x / 3, which
  // must stay below 350 and 640.
  ASSERT_EQ(three.width, 1920u);
  ASSERT_EQ(three.height, 1050u);
  int different = 0;
  for (png_uint_32 y = 0; y < three.height; ++y) {
    for (png_uint_32 x = 0; x < three.width; ++x) {
      const std::size_t big = (y * three.width + x) * 3;
      // Whole-number division maps each block of three by three onto one pixel: x = 1919, y = 1049
      // reads 639, 349, the last of the small picture.
      const std::size_t small = ((y / 3) * one.width + x / 3) * 3;
      for (int k = 0; k < 3; ++k) different += three.rgb[big + k] != one.rgb[small + k];
    }
  }
  EXPECT_EQ(different, 0);
}

// The rows of a CSV table, without its commented lines.
std::vector<std::vector<std::string>> Rows(const std::string& csv, std::string* header,
                                           std::vector<std::string>* comments) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("#")) {
      if (comments) comments->push_back(line);
      continue;
    }
    // The first line without # is the header, but only while the string passed in is empty; a
    // string already filled would let the header through as a row.
    if (header && header->empty()) {
      *header = line;
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // getline gives no cell after a final comma, so a row without markers would come out one cell
    // short. "1,2," yields two cells, and the empty third is added here.
    if (line.ends_with(",")) cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// The sweep a drawing of the screen makes: the record as old design entry
// leaves it, the decade exponent of its BW, the closed-loop scaling given.
std::vector<std::vector<std::string>> ScreenSweep(const Design& design, float scaling) {
  DesignRecord r;
  // The analysis works on the stored inputs, and the decade below needs the F3 it leaves in the
  // record.
  StoreInputs(design.Engine(), r);
  AnalyzeComponents(r);
  DesignFlags flags;
  std::vector<std::vector<std::string>> rows;
  const int d = DecadeExponentOf(r.F3);
  (void)RunBodeDrawing(
      r, flags, d, scaling, [](int) { return 0; },
      [&](int i, const FrequencyResponse& v, const Markers& m) {
        // Markers that fall on one sample share a cell, parted by spaces in this fixed order: f1
        // and fx together give "f1 fx".
        std::string markers;
        for (const auto& [on, name] :
             {std::pair{m.fn, "fn"}, {m.f1, "f1"}, {m.f2, "f2"}, {m.fx, "fx"}, {m.fr, "fr"}}) {
          if (on) markers += (markers.empty() ? "" : " ") + std::string(name);
        }
        // The cells are made as text with FloatText, and the phase margin is 90 + PHI added in
        // double and then cut to float, so a PHI of -30 reads 60. Another order of rounding could
        // change the last digit.
        rows.push_back({std::to_string(i), FloatText(SampleFrequency(d, i)), FloatText(v.filter_db),
                        FloatText(v.closed_loop_db), FloatText(v.error_db),
                        FloatText(static_cast<float>(90.0 + v.PHI)), FloatText(v.open_loop_db),
                        markers});
      });
  return rows;
}

TEST(PlotCommand, BodeTableRowsAreTheSweepTheScreenDraws) {
  // The two settings differ only in the third figure, the closed-loop scaling, so the table is
  // checked with it off and on.
  for (const char* config : {"1, 7, 0", "1, 7, 1"}) {
    for (const Design& design : {kActive, kPassive, kLowMargins}) {
      SCOPED_TRACE(design.loop + " " + design.detector + " with " + config);
      const TempDir dir("morva-plot-csv");
      dir.Write("MORVA.CFG", config);
      const auto run =
          RunMorva(dir.path(), With({"plot", "bode", "-o", "x.csv"}, design.Options()));
      ASSERT_EQ(run.status, 0) << dir.Read("stderr.txt");
      std::string header;
      std::vector<std::string> comments;
      const auto rows = Rows(dir.Read("x.csv"), &header, &comments);
      EXPECT_EQ(header,
                "sample,frequency_hz,filter_db,closed_loop_db,error_db,phase_margin_deg,"
                "open_loop_db,markers");
      // Position 6 of the text is that third figure, which holds only while the first two have one
      // digit each.
      const auto sweep = ScreenSweep(design, config[6] == '1' ? 1.0f : 0.0f);
      ASSERT_EQ(rows.size(), 481u);
      EXPECT_EQ(rows, sweep);
      // The markers' frequencies in the commented header.
      ASSERT_GE(comments.size(), 7u);
      EXPECT_EQ(comments[1], "# marker,frequency_hz");
      EXPECT_EQ(comments[2].substr(0, 5), "# fn,");
      // FR is 500000 in all three designs, so one text serves for every pass.
      EXPECT_EQ(comments[6], "# fr,5e+05");
    }
  }
}

TEST(PlotCommand, StepTableHoldsBothCurvesOverTenTimeConstants) {
  const TempDir dir("morva-plot-step-csv");
  // The ending in capitals is taken for a table as well.
  ASSERT_EQ(RunMorva(dir.path(), With({"plot", "step", "-o", "s.CSV"}, kActive.Options())).status,
            0)
      << dir.Read("stderr.txt");
  std::string header;
  const auto rows = Rows(dir.Read("s.CSV"), &header, nullptr);
  EXPECT_EQ(header, "sample,time_s,time_constants,frequency_step_deg,phase_step_deg");
  ASSERT_EQ(rows.size(), 481u);
  // Both must be the very floats that the analysis finds for kActive, since the cells are compared
  // as text down to the last digit.
  const float WN = 29778.781f;  // of the worked example
  const float DF = 0.6998014f;
  // Samples count from 1 and rows from 0. With 48 steps to a time constant, sample 481 lies at 480
  // / 48 = 10 of them.
  for (int i = 1; i <= 481; ++i) {
    const StepSample s = StepResponseAt(i, DF);
    const std::vector<std::string>& row = rows[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], std::to_string(i));
    // The quotient is formed in double and rounded to float once. The last sample gives 480 / (48
    // * 29778.781), about 3.358e-4 s.
    EXPECT_EQ(row[1], FloatText(static_cast<float>((i - 1) / (48.0 * WN)))) << i;
    EXPECT_EQ(row[2], FloatText(static_cast<float>((i - 1) / 48.0))) << i;
    EXPECT_EQ(row[3], FloatText(s.A)) << i;
    EXPECT_EQ(row[4], FloatText(s.B)) << i;
  }
  EXPECT_EQ(rows.back()[2], "10");
  EXPECT_EQ(rows.front()[4], "57.29578") << "B = 1 at the start, in degrees";
}

// The warnings of the drawing go to the standard error; a design whose
// pull-in test fails is drawn as far as the program draws it.
TEST(PlotCommand, WarningsAreNamedOnTheStandardError) {
  const TempDir dir("morva-plot-warnings");
  ASSERT_EQ(
      RunMorva(dir.path(), With({"plot", "bode", "-o", "x.png"}, kLowMargins.Options())).status, 0);
  EXPECT_EQ(dir.Read("stderr.txt"),
            "morva plot: warning: Gain Margin LO < 20dB\n"
            "morva plot: warning: Gain Margin HI < 20dB\n");
  Design weak = kActive;
  // So small a gain brings the pull-in warning, yet the command still ends with status 0 and
  // writes a picture.
  weak.KA = "0.001";
  ASSERT_EQ(RunMorva(dir.path(), With({"plot", "bode", "-o", "y.png"}, weak.Options())).status, 0);
  // The second run replaces stderr.txt, so the warnings of the first design are not in it.
  EXPECT_EQ(dir.Read("stderr.txt"),
            "morva plot: warning: Gain Margin HI < 20dB\n"
            "morva plot: warning: 4*DF*WN*K < 2*WN^2\n");
  EXPECT_EQ(ReadPicture(dir / "y.png").width, 640u);
}

TEST(PlotCommand, FailuresSayOneLine) {
  const TempDir dir("morva-plot-failures");
  // /dev/full is a device and not a folder, so a name beneath it fails like a missing folder, with
  // 76. The last case fails in the calculation, before there is anything to draw.
  const struct {
    Args args;
    int status;
    const char* err;
  } cases[] = {
      {{"plot", "bode", "--file", "missing", "-o", "x.png"},
       3,
       "morva: error 53: File not Found\n"},
      {With({"plot", "bode", "-o", "no/such/dir/x.png"}, kActive.Options()), 3,
       "morva: error 76: Path not Found\n"},
      {With({"plot", "bode", "-o", "no/such/dir/x.csv"}, kActive.Options()), 3,
       "morva: error 76: Path not Found\n"},
      {With({"plot", "step", "-o", "/dev/full/x.csv"}, kActive.Options()), 3,
       "morva: error 76: Path not Found\n"},
      {With({"plot", "bode", "-o", "x.png"}, With(kActive.Options(), {"--r1", "0"})), 3,
       "morva: error 11: Division by Zero\n"},
  };
  for (const auto& c : cases) {
    const auto run = RunMorva(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    const std::string err = dir.Read("stderr.txt");
    EXPECT_EQ(err, c.err);
    // The cases share one folder, so a picture left behind by any of them would also show up in
    // those that follow.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  }
}

}  // namespace
}  // namespace morva
