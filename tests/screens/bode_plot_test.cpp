// The Bode plot screen driven by keys on a fake backend: its pixels against
// the frequency response model, its key loop, the warnings over the partly
// drawn page and the screen dump.

#include "screens/bode_plot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "design/analysis.h"
#include "files/config_files.h"
#include "platform/snapshot.h"
#include "plots/response_model.h"
#include "screens/step_response.h"
#include "support/cli_support.h"
#include "support/design_fixture.h"
#include "support/fake_backend.h"
#include "support/live_heap.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::Fixture;
using testing::StandardTestComponents;

// A backend that keeps a copy of the graphics page each time the screen is
// shown, so that a test sees what a warning window was drawn over.
class RecordingBackend : public FakeBackend {
 public:
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    shown.push_back(video.Graphics());
  }
  std::vector<GraphicsScreen> shown;
};

// A program after start-up's defaults (blue plot background, white grid,
// closed-loop curve unscaled) holding a design as the roads into the plot
// leave it: analysed, so that BW is the actual bandwidth.
template <class B = FakeBackend>
struct PlotFixture {
  explicit PlotFixture(const DesignRecord& record, DesignFlags flags = {0, 1},
                       bool analysed = true) {
    program.config = DefaultProgramConfig();
    program.record = record;
    program.flags = flags;
    if (analysed) AnalyzeComponents(program.record);
  }
  B backend;
  Options options;
  Program program{backend, options};
};

// Runs the Bode plot screen until the keys are used up (or it leaves).
template <class F>
Screen RunBodePlot(F& f, std::initializer_list<KeyCode> keys = {}) {
  f.backend.Keys(keys);
  try {
    return BodePlot(f.program);
  } catch (const EndProgram&) {
    return Screen::BodePlot;
  }
}

std::string CellText(const GraphicsScreen& g, int row, int from, int length) {
  std::string s;
  for (int c = from; c < from + length; ++c) {
    const std::uint8_t ch = g.CellAt(row, c).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

const std::set<int> kCurveColours = {15, 9, 10, 14, 12};

struct PlotCase {
  const char* name;
  float loop_type;
  float detector_type;
  float scaling;  // MORVA.CFG item 3
  int Y0, R;
  void (*change)(DesignRecord&);
};

// At sample columns where no marker ticks fall, each curve's pixel is at the
// row the model computes for it (the later curve where two share a row), and
// no other pixel of the column inside the plot has a curve's colour.
TEST(BodePlotPixels, EachCurveAtTheRowTheModelComputes) {
  const PlotCase cases[] = {
      {"active, sinewave", kActiveLoop, 1, 0, 161, 120, nullptr},
      {"active, tri-state, scaled", kActiveLoop, 6, 1, 161, 120, nullptr},
      {"passive, flip-flop", kPassiveLoop, 5, 0, 161, 120, nullptr},
      {"passive, triangular, scaled, 0 dB at the bottom", kPassiveLoop, 2, 1, 287, 300, nullptr},
      {"active, EX-OR, 5 dB a division, 0 dB at the top", kActiveLoop, 4, 0, 35, 30, nullptr},
      {"slow active loop, sawtooth, scaled", kActiveLoop, 3, 1, 161, 180,
       [](DesignRecord& r) {
         r.R1 = 2.2e6f;
         r.C1 = 4.7e-6f;
         r.R2 = 47000;
         r.N = 50;
       }},
      {"fast passive loop", kPassiveLoop, 1, 0, 161, 90,
       [](DesignRecord& r) {
         r.R1 = 330;
         r.C1 = 1e-9f;
         r.R2 = 68;
         r.FR = 1e7f;
       }},
  };
  const int samples[] = {1, 2, 45, 90, 121, 160, 200, 241, 280, 330, 361, 400, 440, 480, 481};
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord design = StandardTestComponents(c.loop_type, c.detector_type);
    if (c.change) c.change(design);
    PlotFixture<> f(design);
    f.program.config.closed_loop_scaling = c.scaling;
    f.program.plot.vertical_offset = c.Y0;
    f.program.plot.magnitude_range = c.R;
    RunBodePlot(f);
    const DesignRecord& r = f.program.record;
    const int D = f.program.plot.decade_exponent;
    ASSERT_EQ(D, DecadeExponentOf(r.BW));
    const GraphicsScreen& g = f.program.video.Graphics();
    int checked = 0;
    for (int i : samples) {
      const auto markers_at = [&](int sample) {
        const float hz = SampleFrequency(D, sample);
        return MarkersAt(r, hz, AngularFrequency(hz)).Any();
      };
      if (markers_at(i) || (i > 1 && markers_at(i - 1))) continue;
      ++checked;
      const float hz = SampleFrequency(D, i);
      const FrequencyResponse m = ResponseAt(r, AngularFrequency(hz), c.scaling);
      const std::pair<int, int> curves[] = {
          {MagnitudeRow(m.filter_db, c.Y0, c.R), 15},
          {MagnitudeRow(m.closed_loop_db, c.Y0, c.R), 9},
          {MagnitudeRow(m.error_db, c.Y0, c.R), 10},
          {PhaseMarginRow(m.PHI), 14},
          {MagnitudeRow(m.open_loop_db, c.Y0, c.R), 12},
      };
      const int x = 80 + (i - 1);
      for (int y = 35; y <= 287; ++y) {
        int expected = -1;
        for (const auto& [row, colour] : curves) {
          if (row == y) expected = colour;
        }
        const int pixel = g.GetPixel(x, y);
        if (expected >= 0) {
          EXPECT_EQ(pixel, expected) << "sample " << i << " row " << y;
        } else {
          EXPECT_EQ(kCurveColours.count(pixel), 0u)
              << "sample " << i << " row " << y << " colour " << pixel;
        }
      }
    }
    EXPECT_GE(checked, 10);
  }
}

// Ticks of 7 pixels at the markers' samples: on the bottom edge in the
// colour of the last marker found there, on the phase-margin curve for fn
// and fx; the reference frequency outside the window has no tick at all.
TEST(BodePlotPixels, MarkerTicks) {
  PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
  RunBodePlot(f);
  const DesignRecord& r = f.program.record;
  const int D = f.program.plot.decade_exponent;
  ASSERT_EQ(D, 4);
  const GraphicsScreen& g = f.program.video.Graphics();
  std::set<int> bottom_colours;
  for (int i = 1; i <= kSweepSamples; ++i) {
    const float hz = SampleFrequency(D, i);
    const float w = AngularFrequency(hz);
    const Markers m = MarkersAt(r, hz, w);
    if (!m.Any()) continue;
    const int x = 80 + (i - 1);
    const int last = m.fr ? 11 : m.fx ? 12 : m.f2 ? 10 : m.f1 ? 14 : 13;
    for (int y = 281; y <= 287; ++y) EXPECT_EQ(g.GetPixel(x, y), last) << "sample " << i;
    bottom_colours.insert(last);
    const int only = (m.fn ? 1 : 0) + m.f1 + m.f2 + m.fx + m.fr;
    if (only == 1 && (m.fn || m.fx)) {
      const int row = PhaseMarginRow(ResponseAt(r, w, 0).PHI);
      for (int y = row - 3; y <= row + 3; ++y) {
        EXPECT_EQ(g.GetPixel(x, y), m.fn ? 13 : 12) << "sample " << i << " row " << y;
      }
    }
  }
  EXPECT_EQ(bottom_colours, (std::set<int>{10, 12, 13})) << "f2, fx and fn lie in the window";
  for (int x = 80; x <= 560; ++x) {
    for (int y = 281; y <= 287; ++y) ASSERT_NE(g.GetPixel(x, y), 11) << "no fr tick";
  }
}

TEST(BodePlotPixels, FrameGridAndConfiguredColours) {
  const struct {
    float background, grid;
    int fill, dots;
  } cases[] = {
      {1, 7, 1, 7},
      {4.5f, 2.4f, 4, 2},
      {17, -1, 1, 15},
      {3e38f, 1e30f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
    f.program.config.plot_background = c.background;
    f.program.config.grid_colour = c.grid;
    RunBodePlot(f);
    const GraphicsScreen& g = f.program.video.Graphics();
    EXPECT_EQ(g.GetPixel(79, 34), 7);
    EXPECT_EQ(g.GetPixel(561, 288), 7);
    EXPECT_EQ(g.GetPixel(300, 288), 7);
    EXPECT_EQ(g.GetPixel(82, 37), c.fill);
    // The dotted grid (0x1111) lights the fourth pixel of every four, where
    // no curve passes: the top of the 10 kHz line, the left end of the
    // +60 line.
    for (int y = 35; y <= 42; ++y) EXPECT_EQ(g.GetPixel(440, y), y % 4 == 2 ? c.dots : c.fill);
    for (int x = 80; x <= 87; ++x) EXPECT_EQ(g.GetPixel(x, 77), x % 4 == 3 ? c.dots : c.fill);
  }
}

// Closed-loop scaling: exactly 1 multiplies |H| by N; 0 and any other value
// leave it unscaled.
TEST(BodePlotPixels, OnlyAScalingOfOneMultipliesTheClosedLoopByN) {
  auto picture = [](float scaling) {
    PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
    f.program.config.closed_loop_scaling = scaling;
    RunBodePlot(f);
    return f.program.video.Graphics().Pixels();
  };
  const auto unscaled = picture(0);
  EXPECT_NE(picture(1), unscaled);
  for (float other : {0.5f, 0.99f, 2.0f, -1.0f}) EXPECT_EQ(picture(other), unscaled) << other;
}

struct KeyCase {
  const char* name;
  std::vector<KeyCode> keys;
  int R, Y0, D;
  PlotMode mode;
};

// The scale keys within their limits, TAB, and keys the loop ignores; each
// case also reads the scale labels the last drawing printed.
TEST(BodePlotKeys, ScalesStayWithinTheirLimits) {
  using namespace key;
  constexpr PlotMode kBode = PlotMode::Bode;
  constexpr PlotMode kStep = PlotMode::StepResponse;
  const KeyCase cases[] = {
      {"start", {}, 120, 161, 4, kBode},
      {"up three times", {kUp, kUp, kUp}, 30, 161, 4, kBode},
      {"up four times", {kUp, kUp, kUp, kUp}, 30, 161, 4, kBode},
      {"down six times", {kDown, kDown, kDown, kDown, kDown, kDown}, 300, 161, 4, kBode},
      {"down seven times", {kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 300, 161, 4, kBode},
      {"up then down", {kUp, kDown}, 120, 161, 4, kBode},
      {"page down", {kPgDn}, 120, 35, 4, kBode},
      {"page down twice", {kPgDn, kPgDn}, 120, 35, 4, kBode},
      {"page up twice", {kPgUp, kPgUp}, 120, 287, 4, kBode},
      {"page up three times", {kPgUp, kPgUp, kPgUp}, 120, 287, 4, kBode},
      {"page down, page up", {kPgDn, kPgUp}, 120, 161, 4, kBode},
      {"left to -1", {kLeft, kLeft, kLeft, kLeft, kLeft}, 120, 161, -1, kBode},
      {"left past -1", {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, 120, 161, -1, kBode},
      {"right to 9", {kRight, kRight, kRight, kRight, kRight}, 120, 161, 9, kBode},
      {"right past 9", {kRight, kRight, kRight, kRight, kRight, kRight}, 120, 161, 9, kBode},
      {"tab", {kTab}, 120, 161, 4, kStep},
      {"tab twice", {kTab, kTab}, 120, 161, 4, kBode},
      {"tab three times", {kTab, kTab, kTab}, 120, 161, 4, kStep},
      {"a scale key on the step response", {kTab, kDown}, 150, 161, 4, kBode},
      {"page key on the step response", {kTab, kPgUp}, 120, 287, 4, kBode},
      {"decade key on the step response", {kTab, kRight}, 120, 161, 5, kBode},
      {"a failing scale key stays on the step response",
       {kUp, kUp, kUp, kTab, kUp},
       30,
       161,
       4,
       kStep},
      {"keys the loop does not know", {kF1, 'x', kEsc, kHome, kF10}, 120, 161, 4, kBode},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
    for (KeyCode k : c.keys) f.backend.Keys({k});
    EXPECT_EQ(RunBodePlot(f), Screen::BodePlot);
    const PlotSettings& p = f.program.plot;
    EXPECT_EQ(p.magnitude_range, c.R);
    EXPECT_EQ(p.vertical_offset, c.Y0);
    EXPECT_EQ(p.decade_exponent, c.D);
    EXPECT_EQ(p.plot_mode, c.mode);
    EXPECT_EQ(f.backend.bells, 0);
    const GraphicsScreen& g = f.program.video.Graphics();
    if (c.mode == PlotMode::StepResponse) {
      EXPECT_EQ(CellText(g, 2, 52, 13), "STEP RESPONSE");
      continue;
    }
    EXPECT_EQ(CellText(g, 2, 50, 17), "BODE PLOT UTILITY");
    EXPECT_EQ(CellText(g, 2, 52, 13), "DE PLOT UTILI") << "no remains of the step response";
    for (int line = 0; line < 7; ++line) {
      EXPECT_EQ(CellText(g, 3 + 3 * line, 72, line % 6 == 0 ? 8 : 4),
                MagnitudeLabel(line, c.Y0, c.R));
    }
    for (int line = 1; line <= 5; ++line) {
      EXPECT_EQ(CellText(g, 22, 7 + 15 * (line - 1), 8), DecadeLabel(line - 4 + c.D));
    }
  }
}

TEST(BodePlotKeys, LabelsAtTheEdgesOfTheScales) {
  using namespace key;
  const struct {
    const char* name;
    std::vector<KeyCode> keys;
    int row, column;
    std::string text;
  } cases[] = {
      {"start, top", {}, 3, 72, "  60 dBV"},
      {"start, bottom", {}, 21, 72, " -60 dBV"},
      {"start, frequencies",
       {},
       22,
       7,
       " 10 HZ         100 HZ           1KHZ          10KHZ         100KHZ  "},
      {"page down", {kPgDn}, 21, 72, "-120 dBV"},
      {"page up twice", {kPgUp, kPgUp}, 3, 72, " 120 dBV"},
      {"down six times", {kDown, kDown, kDown, kDown, kDown, kDown}, 3, 72, " 150 dBV"},
      {"D = -1",
       {kLeft, kLeft, kLeft, kLeft, kLeft},
       22,
       7,
       ".0001 HZ       .0010 HZ       .0100 HZ       .1000 HZ         1 HZ  "},
      {"D = 9",
       {kRight, kRight, kRight, kRight, kRight},
       22,
       7,
       "  1MHZ          10MHZ         100MHZ           1GHZ          10GHZ  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
    for (KeyCode k : c.keys) f.backend.Keys({k});
    RunBodePlot(f);
    EXPECT_EQ(
        CellText(f.program.video.Graphics(), c.row, c.column, static_cast<int>(c.text.size())),
        c.text);
  }
}

TEST(BodePlotKeys, TabTwiceGivesBackTheSameBodePlot) {
  PlotFixture<> once(StandardTestComponents(kPassiveLoop, 5));
  RunBodePlot(once);
  PlotFixture<> twice(StandardTestComponents(kPassiveLoop, 5));
  RunBodePlot(twice, {key::kTab, key::kTab});
  EXPECT_EQ(twice.program.video.Graphics().Pixels(), once.program.video.Graphics().Pixels());
  EXPECT_EQ(twice.program.video.Graphics().Cells(), once.program.video.Graphics().Cells());
}

TEST(BodePlotKeys, EnterLeadsToTheResults) {
  for (const std::vector<KeyCode>& keys :
       {std::vector<KeyCode>{key::kEnter}, std::vector<KeyCode>{key::kTab, key::kEnter}}) {
    PlotFixture<> f(StandardTestComponents(kActiveLoop, 1));
    for (KeyCode k : keys) f.backend.Keys({k});
    EXPECT_EQ(RunBodePlot(f), Screen::Results);
    EXPECT_EQ(f.backend.KeysLeft(), 0u);
  }
}

// D comes from BW as the road into the plot left it, before the drawing's
// own analysis.
TEST(BodePlotKeys, EntrySetsTheDecadesFromBW) {
  const struct {
    float BW;
    int D;
    const char* first_label;
  } cases[] = {
      {0.5f, 1, ".0100 HZ"},
      {1000, 4, " 10 HZ  "},
      {9999, 4, " 10 HZ  "},
      {25e6f, 8, "100KHZ  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BW);
    DesignRecord design = StandardTestComponents(kActiveLoop, 1);
    design.BW = c.BW;
    PlotFixture<> f(design, {0, 1}, false);
    f.program.plot.decade_exponent = -1;  // as an earlier visit left it
    RunBodePlot(f);
    EXPECT_EQ(f.program.plot.decade_exponent, c.D);
    EXPECT_EQ(CellText(f.program.video.Graphics(), 22, 7, 8), c.first_label);
    EXPECT_NEAR(f.program.record.BW, 9709.66, 0.01) << "the drawing analysed the components";
  }
}

// A design with a low margin LO (KO = 10): the window over the partly drawn
// page (frame, grid and texts, no curve yet), and once it closes the page
// goes on exactly as a drawing without the warning.
TEST(BodePlotWarnings, WindowOverThePartlyDrawnPage) {
  for (const KeyCode answer : {key::kEnter, key::kF10}) {
    SCOPED_TRACE(answer == key::kF10 ? "F10" : "Enter");
    DesignRecord design = StandardTestComponents(kActiveLoop, 1);
    design.KO = 10;
    PlotFixture<RecordingBackend> f(design, {0, 0});
    EXPECT_EQ(RunBodePlot(f, {'x', answer}), Screen::BodePlot);
    ASSERT_EQ(f.backend.shown.size(), 3u) << "twice with the window, once with the plot";
    const GraphicsScreen& window = f.backend.shown[0];
    EXPECT_EQ(CellText(window, 8, 29, 21), " ***** Warning ***** ");
    EXPECT_EQ(CellText(window, 10, 29, 21), "Gain Margin LO < 20dB");
    EXPECT_EQ(CellText(window, 2, 50, 17), "BODE PLOT UTILITY");
    EXPECT_EQ(CellText(window, 3, 72, 8), "  60 dBV");
    int curve_pixels = 0;
    for (int x = 80; x <= 560; ++x) {
      for (int y = 35; y <= 287; ++y) curve_pixels += window.GetPixel(x, y) == 9;
    }
    EXPECT_EQ(curve_pixels, 0) << "the sweep (closed loop in 9) comes after the warning";

    // The same design with its warnings already answered: the plot it
    // draws is the page the warning left.
    const DesignRecord& shown = f.program.record;
    if (answer == key::kF10) {
      EXPECT_GT(shown.KO, 10);
      EXPECT_GE(shown.gain_margin_lo, 20);
    } else {
      EXPECT_EQ(shown.KO, 10);
    }
    DesignRecord adjusted = design;
    adjusted.KO = shown.KO;
    PlotFixture<> quiet(adjusted, {0, kAnswerEnter, true});
    RunBodePlot(quiet);
    EXPECT_EQ(f.program.video.Graphics().Pixels(), quiet.program.video.Graphics().Pixels());
    EXPECT_EQ(f.program.video.Graphics().Cells(), quiet.program.video.Graphics().Cells());
    EXPECT_TRUE(f.program.flags.plot_margins_tested);
  }
}

TEST(BodePlotWarnings, ShownOnceADesign) {
  DesignRecord design = StandardTestComponents(kActiveLoop, 1);
  design.KO = 10;
  PlotFixture<RecordingBackend> f(design, {0, 0});
  // Enter closes the warning; the redraws of Up and Down show none.
  RunBodePlot(f, {key::kEnter, key::kUp, key::kDown});
  EXPECT_EQ(f.backend.shown.size(), 4u);
}

TEST(BodePlotWarnings, LoadedDesignShowsNone) {
  DesignRecord design = StandardTestComponents(kActiveLoop, 1);
  design.KO = 10;    // LO about -43 dB
  design.KA = 0.5f;  // HI about 3 dB
  PlotFixture<RecordingBackend> f(design, {1, 0});
  RunBodePlot(f);
  ASSERT_EQ(f.backend.shown.size(), 1u) << "the plot's own key loop only";
  EXPECT_EQ(CellText(f.backend.shown[0], 8, 29, 21), CellText(GraphicsScreen{}, 8, 29, 21));
  EXPECT_LT(f.program.record.gain_margin_lo, 20) << "shown as computed";
}

// The pull-in warning comes over the whole sweep; whatever closes it, the
// change-values screen follows in text mode.
TEST(BodePlotWarnings, PullInLeadsToTheChangeValuesScreen) {
  for (const KeyCode answer : {key::kEnter, key::kF10}) {
    DesignRecord design = StandardTestComponents(kActiveLoop, 1);
    design.KA = 0.001f;
    PlotFixture<RecordingBackend> f(design, {0, 1});
    EXPECT_EQ(RunBodePlot(f, {answer, key::kEnter}), Screen::ChangeValues);
    EXPECT_EQ(f.backend.KeysLeft(), 1u);
    EXPECT_FALSE(f.program.video.InGraphicsMode());
    ASSERT_EQ(f.backend.shown.size(), 1u);
    const GraphicsScreen& window = f.backend.shown[0];
    EXPECT_EQ(CellText(window, 10, 29, 22), "  4*DF*WN*K < 2*WN^2  ");
    int curve_pixels = 0;
    for (int x = 80; x <= 560; ++x) {
      for (int y = 35; y <= 287; ++y) curve_pixels += window.GetPixel(x, y) == 15;
    }
    EXPECT_GT(curve_pixels, 100) << "the sweep came first";
    EXPECT_EQ(CellText(window, 22, 7, 8), CellText(GraphicsScreen{}, 22, 7, 8))
        << "the frequency labels come after the figures";
  }
}

// A fault in the drawing is raised to the dispatcher, which shows the error
// screen.
TEST(BodePlotFaults, ArithmeticFaultsRaiseTheirCodes) {
  const struct {
    const char* name;
    void (*spoil)(DesignRecord&);
    int code;
  } cases[] = {
      {"R1 = 0", [](DesignRecord& r) { r.R1 = 0; }, err::kDivisionByZero},
      {"N = 0", [](DesignRecord& r) { r.N = 0; }, err::kDivisionByZero},
      {"negative K", [](DesignRecord& r) { r.KA = -10; }, err::kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord design = StandardTestComponents(kActiveLoop, 1);
    c.spoil(design);
    PlotFixture<> f(design, {0, 1}, false);
    EXPECT_EQ(testing::ErrorCode([&] { RunBodePlot(f); }), c.code);
  }
}

// A backend that writes the picture as a headless snapshot does (PNG) each
// time Shift+F1 is read, and counts the pixels that change across a dump.
class SnapshotBackend : public FakeBackend {
 public:
  explicit SnapshotBackend(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    if (dumped_ && video.Graphics().Pixels() != before_dump_) ++changed_by_dump;
    dumped_ = false;
    video_ = &video;
  }
  KeyCode PollKey() override {
    const KeyCode k = FakeBackend::PollKey();
    if (k == key::kShiftF1 && video_) {
      const std::string name = "shown" + std::to_string(pictures.size());
      std::string error;
      EXPECT_TRUE(WriteSnapshot(*video_, dir_.string(), name, error)) << error;
      pictures.push_back(dir_ / (name + ".png"));
      before_dump_ = video_->Graphics().Pixels();
      dumped_ = true;
    }
    return k;
  }
  std::vector<std::filesystem::path> pictures;
  int changed_by_dump = 0;

 private:
  std::filesystem::path dir_;
  const Video* video_ = nullptr;
  std::vector<std::uint8_t> before_dump_;
  bool dumped_ = false;
};

// Shift+F1 on either plot appends to the printer file of the configured
// port exactly the bytes that `morva dump` makes of the picture shown, with
// the same DISPLAY.CFG, and beeps once; plain F1 does nothing.
TEST(BodePlotDump, ShiftF1PrintsTheScreenAsShown) {
  const struct {
    const char* name;
    const char* config;
    const char* port_file;
    const char* other_file;
  } cases[] = {
      {"laser printer on LPT1", "3,0,1,1,1,0,0,0,639,349\n", "LPT1.PRN", "LPT2.PRN"},
      {"Epson on LPT2, rotated", "0,1,1,1,1,0,1,0,639,349\n", "LPT2.PRN", "LPT1.PRN"},
      {"24-dot, part of the screen", "1,0,6,2,1,1,0,1,400,300\n", "LPT1.PRN", "LPT2.PRN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempDir dir("morva-plot-dump");
    std::ofstream(dir / "DISPLAY.CFG") << c.config;
    const std::string earlier_job = "an earlier job\f";
    std::ofstream(dir / c.port_file, std::ios::binary) << earlier_job;

    SnapshotBackend backend(dir.path());
    Options options;
    options.printers = PrinterPaths{(dir / "LPT1.PRN").string(), (dir / "LPT2.PRN").string()};
    Program program(backend, options);
    program.config = DefaultProgramConfig();
    program.dump = ReadNamedDisplayConfig(dir / "DISPLAY.CFG");
    program.record = StandardTestComponents(kActiveLoop, 1);
    program.flags = {0, 1};
    AnalyzeComponents(program.record);
    backend.Keys({key::kF1, key::kShiftF1, key::kTab, key::kF1, key::kShiftF1, key::kUp});
    EXPECT_THROW(BodePlot(program), EndProgram);
    EXPECT_EQ(backend.bells, 2);
    EXPECT_EQ(backend.changed_by_dump, 0) << "the dump leaves the picture as it was";
    ASSERT_EQ(backend.pictures.size(), 2u) << "the Bode plot, then the step response";

    std::string expected = earlier_job;
    for (std::size_t i = 0; i < backend.pictures.size(); ++i) {
      const std::string out = (dir / ("expected" + std::to_string(i))).string();
      std::ostringstream o, e;
      ASSERT_EQ(testing::RunBatchWords(
                    {"dump", backend.pictures[i].string(), "--config",
                     (dir / "DISPLAY.CFG").string(), "--background",
                     std::to_string(PlotColour(program.config.plot_background)), "-o", out},
                    o, e),
                0)
          << e.str();
      expected += testing::ReadFile(out);
    }
    EXPECT_GT(expected.size(), earlier_job.size() + 1000);
    EXPECT_EQ(testing::ReadFile(dir / c.port_file), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / c.other_file));
  }
}

// Thousands of keys, redraws among them, leave the live heap as it was: the
// key loop keeps nothing per key and calls nothing that does not return.
class ManyKeysBackend : public FakeBackend {
 public:
  explicit ManyKeysBackend(int keys) : keys_(keys) {}
  KeyCode PollKey() override {
    static constexpr KeyCode kCycle[] = {key::kUp,   key::kDown,  key::kTab,  key::kTab,
                                         key::kLeft, key::kRight, key::kPgDn, key::kPgUp,
                                         'x',        key::kF1,    key::kEsc,  key::kHome};
    if (read_ == keys_) throw EndProgram{0};
    if (read_ == 240) at_start = testing::LiveHeapBytes();
    if (read_ == keys_ - 1) at_end = testing::LiveHeapBytes();
    return kCycle[read_++ % std::size(kCycle)];
  }
  std::size_t at_start = 0;
  std::size_t at_end = 0;

 private:
  int keys_;
  int read_ = 0;
};

TEST(BodePlotKeys, ThousandsOfKeysLeaveNothingBehind) {
  ManyKeysBackend backend(2400);
  Program program(backend, Options{});
  program.config = DefaultProgramConfig();
  program.record = StandardTestComponents(kActiveLoop, 1);
  program.flags = {0, 1};
  AnalyzeComponents(program.record);
  EXPECT_THROW(BodePlot(program), EndProgram);
  EXPECT_GT(backend.at_start, 0u);
  EXPECT_LE(backend.at_end, backend.at_start + 4096);
  EXPECT_EQ(program.plot.magnitude_range, 120);
  EXPECT_EQ(program.plot.vertical_offset, 161);
}

}  // namespace
}  // namespace morva
