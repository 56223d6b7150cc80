/*
 * Draws on a GraphicsScreen in memory and reads single pixels, colour counts and text cells back
 * to check clipping, line styles, colours and page saving. Each test starts with a new screen,
 * whose pixels read as 0. A viewport set on it stays in force for later drawing but does not limit
 * GetPixel, which is how the tests can look outside the window.
 */
#include "platform/graphics_screen.h"

#include <gtest/gtest.h>

#include <limits>

namespace morva {
namespace {

// Counts over the whole screen, so a stray pixel anywhere changes the result.
int CountColour(const GraphicsScreen& g, int colour) {
  int n = 0;
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) n += g.GetPixel(x, y) == colour;
  }
  return n;
}

TEST(GraphicsScreen, PixelReadsOutsideTheScreenGiveMinusOne) {
  GraphicsScreen g;
  const int outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 350}, {-5, 400}};
  for (const auto& p : outside) EXPECT_EQ(g.GetPixel(p[0], p[1]), -1) << p[0] << "," << p[1];
  g.SetPixel(639, 349, 9);
  EXPECT_EQ(g.GetPixel(639, 349), 9);
  g.SetPixel(640, 349, 9);  // ignored
}

TEST(GraphicsScreen, ViewportFillsFramesOutsideAndClips) {
  GraphicsScreen g;
  g.SetViewport(80, 35, 560, 287, 1, 7);
  EXPECT_EQ(g.GetPixel(80, 35), 1);
  EXPECT_EQ(g.GetPixel(560, 287), 1);
  EXPECT_EQ(g.GetPixel(79, 34), 7);
  EXPECT_EQ(g.GetPixel(561, 288), 7);
  EXPECT_EQ(g.GetPixel(320, 34), 7);
  // Both corners belong to the window: 560 - 80 + 1 = 481 columns and 287 - 35 + 1 = 253 rows. The
  // frame lies one pixel further out and takes nothing from the fill.
  EXPECT_EQ(CountColour(g, 1), 481 * 253);
  // Later drawing is clipped to the window.
  g.Line(0, 100, 639, 100, 12);
  EXPECT_EQ(g.GetPixel(79, 100), 7);
  EXPECT_EQ(g.GetPixel(80, 100), 12);
  EXPECT_EQ(g.GetPixel(560, 100), 12);
  EXPECT_EQ(g.GetPixel(561, 100), 7);
  g.Rectangle(0, 0, 639, 349, 4, true);
  EXPECT_EQ(g.GetPixel(0, 0), 0);
  EXPECT_EQ(CountColour(g, 4), 481 * 253);
}

TEST(GraphicsScreen, LineStyleLightsOnePixelInFour) {
  GraphicsScreen g;
  g.Line(80, 77, 560, 77, 7, 0x1111);
  int lit = 0;
  for (int x = 80; x <= 560; ++x) {
    const bool on = g.GetPixel(x, 77) == 7;
    lit += on;
    // The style is used from its highest bit down: 0x1111 is 0001 four times over, so offsets 3,
    // 7, 11 and so on are lit. The 481 pixels hold 120 full groups of four, and the last one, at
    // offset 480, stays dark.
    EXPECT_EQ(on, (x - 80) % 4 == 3) << "x " << x;
  }
  EXPECT_EQ(lit, 120);
}

// A line with ends far off the screen, even at the ends of the int range,
// lights what it crosses of the screen and nothing else, at once.
TEST(GraphicsScreen, LinesWithFarEndsDrawTheirVisiblePart) {
  // The distance between these two does not fit in an int, so the rows using both also test the
  // arithmetic of the clipping.
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const struct {
    const char* what;
    int x1, y1, x2, y2;
    // Follows from the visible part: the diagonal crosses all 350 rows once, and the column from
    // 175 down to 349 has 175 pixels.
    int lit;           // pixels lit
    int x, y;          // one of them
    int off_x, off_y;  // one not lit
  } cases[] = {
      {"across a row", -2000000000, 100, 2000000000, 100, 640, 0, 100, 0, 101},
      {"the whole int range on a diagonal", kMin, kMin, kMax, kMax, 350, 349, 349, 1, 0},
      {"down a column from the middle", 320, 175, 320, kMax, 175, 320, 349, 320, 174},
      {"up a column to the top", 10, kMin, 10, 20, 21, 10, 0, 11, 5},
      {"beside the screen", 5000000, -500000000, 5000000, 500000000, 0, -1, -1, 639, 0},
      {"below the screen", kMin, 1000000, kMax, 1000000, 0, -1, -1, 0, 349},
  };
  for (const auto& c : cases) {
    GraphicsScreen g;
    g.Line(c.x1, c.y1, c.x2, c.y2, 12);
    EXPECT_EQ(CountColour(g, 12), c.lit) << c.what;
    // An x of -1 marks a line that lights nothing.
    if (c.x >= 0) {
      EXPECT_EQ(g.GetPixel(c.x, c.y), 12) << c.what;
    }
    EXPECT_EQ(g.GetPixel(c.off_x, c.off_y), 0) << c.what;
  }
}

TEST(GraphicsScreen, WindowOverTheWholeIntRangeFillsTheScreen) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  GraphicsScreen g;
  g.SetViewport(kMin, kMin, kMax, kMax, 2, 15);
  EXPECT_EQ(CountColour(g, 2), GraphicsScreen::kWidth * GraphicsScreen::kHeight);
  EXPECT_EQ(g.CurrentViewport(), (Viewport{0, 0, 639, 349}));
  // The corners come in reverse order and the rectangle is not filled; its four edges all lie off
  // the screen, so no pixel changes.
  g.Rectangle(kMax, kMax, kMin, kMin, 4, false);
  EXPECT_EQ(CountColour(g, 4), 0);
}

TEST(GraphicsScreen, FarLineKeepsItsStyleGoing) {
  // From x = -1000000 the style has gone round 62500 times when it reaches
  // the screen, so it lights the same pixels as a line from 0.
  GraphicsScreen far, near;
  far.Line(-1000000, 50, 639, 50, 7, 0x1111);
  near.Line(0, 50, 639, 50, 7, 0x1111);
  for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
    ASSERT_EQ(far.GetPixel(x, 50), near.GetPixel(x, 50)) << "x " << x;
  }
}

TEST(GraphicsScreen, BackgroundOneShowsColourZeroBlue) {
  GraphicsScreen g;
  g.SetColor({Ink{15}, Paper{1}});
  // The paper colour changes what is shown, not what is stored: the pixel still reads 0 while its
  // displayed colour turns blue.
  EXPECT_EQ(g.GetPixel(10, 10), 0);
  EXPECT_EQ(g.DisplayRgb(10, 10), 0x0000AAu);
  g.Locate(2, 3);
  g.Print("A");
  EXPECT_EQ(g.CellAt(2, 3).ch, 'A');
  // A cell never printed to holds 0, not a blank (32).
  EXPECT_EQ(g.CellAt(2, 4).ch, 0);
}

TEST(GraphicsScreen, SavedPageComesBack) {
  GraphicsScreen g;
  g.SetPixel(5, 5, 3);
  g.SavePage();
  // Changed and then cleared after the save, so neither 9 nor 0 may survive the restore.
  g.SetPixel(5, 5, 9);
  g.Clear();
  g.RestorePage();
  EXPECT_EQ(g.GetPixel(5, 5), 3);
}

}  // namespace
}  // namespace morva
