#include "screens/step_response.h"

#include <gtest/gtest.h>

#include <string>

#include "files/config_files.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;

// The step response of a loop with damping DF, drawn over whatever the
// screen showed before.
Fixture& Drawn(Fixture& f, float DF, float TL = 3.3581e-5f, float detector_type = 1) {
  f.program.config = DefaultProgramConfig();
  f.program.record.DF = DF;
  f.program.record.TL = TL;
  f.program.record.detector_type = detector_type;
  f.program.plot.plot_mode = PlotMode::Bode;
  StepResponse(f.program);
  return f;
}

// The topmost pixel of a colour inside the plot, and the first column it
// is met in (neighbouring samples may share the row of a peak).
struct Top {
  int x = -1;
  int y = 999;
};
Top TopPixel(const GraphicsScreen& g, int colour) {
  Top top;
  for (int x = 84; x <= 564; ++x) {
    for (int y = 35; y <= 287; ++y) {
      if (g.GetPixel(x, y) == colour && y < top.y) top = {x, y};
    }
  }
  return top;
}

TEST(StepResponseScreen, FrequencyStepPeaksAtTheirRows) {
  const struct {
    float DF;
    int sample;  // 0: not checked (two samples draw the same row)
    int row;
  } cases[] = {
      {0.5f, 59, 89},
      {0.707f, 54, 108},
      {1.0f, 49, 126},
      {2.0f, 0, 157},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DF);
    Fixture f;
    const GraphicsScreen& g = Drawn(f, c.DF).program.video.Graphics();
    const Top top = TopPixel(g, 14);
    EXPECT_EQ(top.y, c.row) << "no pixel of the curve above its peak";
    if (c.sample != 0) {
      EXPECT_EQ(g.GetPixel(84 + (c.sample - 1), c.row), 14);
    }
    // Both curves start at column 84: A = 0 on row 202, B = 1 on row 82.
    EXPECT_EQ(g.GetPixel(84, 202), 14);
    EXPECT_EQ(g.GetPixel(84, 82), 10);
    EXPECT_EQ(f.program.plot.plot_mode, PlotMode::StepResponse);
  }
}

// Without damping the curves swing from row -5 to 409 (A) and 82 to 322
// (B): only what falls inside the plot rectangle is drawn.
TEST(StepResponseScreen, UndampedCurvesStayInsideThePlot) {
  Fixture f;
  const GraphicsScreen& g = Drawn(f, 0).program.video.Graphics();
  int inside = 0;
  for (int x = 84; x <= 564; ++x) {
    for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
      const int pixel = g.GetPixel(x, y);
      if (y >= 35 && y <= 287) {
        inside += pixel == 14;
      } else {
        ASSERT_NE(pixel, 14) << x << "," << y;
        ASSERT_NE(pixel, 10) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 200);
}

std::string CellText(const GraphicsScreen& g, int row, int from, int length) {
  std::string s;
  for (int c = from; c < from + length; ++c) {
    const std::uint8_t ch = g.CellAt(row, c).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

TEST(StepResponseScreen, TextsFrameAndGrid) {
  Fixture f;
  const GraphicsScreen& g = Drawn(f, 0.707f, 0.0005f).program.video.Graphics();
  const struct {
    int row, column;
    std::string text;
    int colour;
  } texts[] = {
      {2, 14, "MORVA Version 2.00", 11},
      {2, 52, "STEP RESPONSE", 11},
      {3, 8, ".8", 14},
      {21, 7, "-.4", 14},
      {9, 73, " .8", 10},
      {21, 73, "-.8", 10},
      {22, 71, "10", 15},
      {13, 1,
       "\xe9"
       "e(T)/",
       7},
      {14, 1, "\x7fW/Wn", 7},
      {11, 2, "Freq.", 15},
      {11, 73, "Phase", 15},
      {22, 1,
       "\x18"
       "F1",
       13},
      {23, 1, "SCRN DUMP", 7},
      {13, 73,
       "\xe9"
       "e(T)/\x7f\xe9",
       7},
      {23, 32, "TL  (Time Constants)", 7},
      {6, 47, "Damping =   0.707", 15},
      {7, 47, "     TL = 500.000 uS", 15},
      {23, 12, "TAB Toggle Plots", 6},
      {23, 55, "<CR> FOR RESULTS", 6},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(CellText(g, t.row, t.column, static_cast<int>(t.text.size())), t.text);
    EXPECT_EQ(AttributeForeground(g.CellAt(t.row, t.column).attr), t.colour) << t.text;
  }
  EXPECT_NE(g.GetPixel(243, 307), 3) << "no middle prompt box of the Bode plot";
  // Frame, zero line, the information box and the prompt boxes.
  EXPECT_EQ(g.GetPixel(83, 34), 7);
  EXPECT_EQ(g.GetPixel(565, 288), 7);
  EXPECT_EQ(g.GetPixel(100, 203), 12);
  EXPECT_EQ(g.GetPixel(359, 67), 3);
  EXPECT_EQ(g.GetPixel(541, 99), 3);
  EXPECT_EQ(g.GetPixel(362, 69), 0);
  EXPECT_EQ(g.GetPixel(83, 307), 3);
  EXPECT_EQ(g.GetPixel(569, 322), 3);
  // The dotted grid in white (7) on blue (1), the fourth pixel of four lit.
  for (int y = 36; y <= 43; ++y) EXPECT_EQ(g.GetPixel(516, y), y % 4 == 2 ? 7 : 1) << y;
  for (int x = 520; x <= 527; ++x) EXPECT_EQ(g.GetPixel(x, 266), x % 4 == 3 ? 7 : 1) << x;
}

TEST(StepResponse, NoLockinTimeWithoutADetectorOfTheSixKinds) {
  // TL holds the lock-in time of an earlier design: a detector type outside
  // 1 to 6 computes none of its own.
  for (float detector : {0.0f, 7.0f, 2.5f}) {
    Fixture f;
    const GraphicsScreen& g = Drawn(f, 0.707f, 0.0005f, detector).program.video.Graphics();
    EXPECT_EQ(CellText(g, 7, 47, 20), "     TL =           ") << detector;
  }
}

}  // namespace
}  // namespace morva
