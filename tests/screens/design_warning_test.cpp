#include "screens/design_warning.h"

#include <gtest/gtest.h>

#include "design/warnings.h"
#include "screens/screen_kit.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;
using testing::RowText;

// A picture with something in every colour, a clipping window set as a plot
// sets it, and cell text.
void DrawBusyPicture(Video& video) {
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) g.SetPixel(x, y, (x / 7 + y / 5) % 16);
  }
  g.SetColor({Ink{11}, Paper{0}});
  g.Locate(2, 14);
  g.Print("BODE PLOT UTILITY");
  g.SetViewport(80, 35, 560, 287);
}

// The window over a graphics page: its texts are drawn in character cells,
// any key but Enter and F10 leaves it open, and closing it brings back every
// pixel, the cell text and the clipping window.
TEST(DesignWarning, OverAGraphicsPageTheWindowLeavesThePageAsItWas) {
  const struct {
    int code;
    KeyCode close;
    int answer;
    const char* line;
  } cases[] = {
      {kLowMarginWarning, key::kF10, kAnswerF10, "Gain Margin LO < 20dB"},
      {kHighMarginWarning, key::kEnter, kAnswerEnter, "Gain Margin HI < 20dB"},
      {kPullInWarning, key::kF10, kAnswerF10, "  4*DF*WN*K < 2*WN^2  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Fixture f;
    DrawBusyPicture(f.program.video);
    const GraphicsScreen before = f.program.video.Graphics();
    f.backend.Keys({key::kEsc, 'x', key::kF1});
    SaveScreen(f.program);
    f.backend.Keys({c.close});
    EXPECT_EQ(DesignWarning(f.program, c.code), c.answer);
    EXPECT_EQ(f.program.flags.last_answer, c.answer);
    EXPECT_EQ(f.backend.KeysLeft(), 0u);
    const GraphicsScreen& after = f.program.video.Graphics();
    EXPECT_EQ(after.Pixels(), before.Pixels());
    EXPECT_EQ(after.Cells(), before.Cells());
    EXPECT_EQ(after.CurrentViewport(), before.CurrentViewport());
    EXPECT_TRUE(f.program.video.InGraphicsMode());
  }
}

// A backend that keeps a copy of the screen at the first key it hands out.
class SnapshotBackend : public testing::FakeBackend {
 public:
  void Present(const Video& video) override {
    if (!seen) shown = video;
    seen = true;
  }
  Video shown;
  bool seen = false;
};

TEST(DesignWarning, WindowTextsAndColours) {
  struct Line {
    int row;
    int fg;
    const char* text;
  };
  const struct {
    int code;
    std::vector<Line> lines;
  } cases[] = {
      {kLowMarginWarning, {{10, 14, "Gain Margin LO < 20dB"}, {12, 3, "Press F10 to adjust KO"}}},
      {kHighMarginWarning, {{10, 14, "Gain Margin HI < 20dB"}, {12, 3, "Press F10 to adjust KA"}}},
      {kPullInWarning,
       {{10, 14, "  4*DF*WN*K < 2*WN^2  "},
        {12, 10, "    Specify New DF    "},
        {13, 10, "    in next window    "},
        {14, 10, "to recalculate values "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SnapshotBackend backend;
    Program program(backend, Options{});
    program.video.Text().SetColor({Ink{1}, Paper{1}});
    program.video.Text().Clear();
    SaveScreen(program);
    backend.Keys({key::kEnter});
    (void)DesignWarning(program, c.code);
    const TextScreen& t = backend.shown.Text();
    // The frame from row 8 to 16, columns 21 to 59, black inside.
    EXPECT_EQ(t.At(8, 21).ch, 201);
    EXPECT_EQ(t.At(16, 59).ch, 188);
    EXPECT_EQ(t.At(11, 40).attr, MakeAttribute({Ink{0}, Paper{0}}));
    EXPECT_EQ(RowText(t, 8, 29, 49), " ***** Warning ***** ");
    EXPECT_EQ(t.At(8, 29).attr, MakeAttribute({Ink{12}, Paper{0}}));
    EXPECT_EQ(RowText(t, 16, 29, 49), "  <CR>  to Continue  ");
    EXPECT_EQ(t.At(16, 30).attr, MakeAttribute({Ink{11}, Paper{0}}));
    for (const Line& line : c.lines) {
      const int last = 29 + static_cast<int>(std::string(line.text).size()) - 1;
      EXPECT_EQ(RowText(t, line.row, 29, last), line.text);
      EXPECT_EQ(t.At(line.row, 29).attr, MakeAttribute({Ink{line.fg}, Paper{0}})) << line.text;
    }
    // Rows the code does not use stay blank inside the window.
    if (c.code != kPullInWarning) {
      EXPECT_EQ(RowText(t, 13, 22, 58), std::string(37, ' '));
      EXPECT_EQ(RowText(t, 14, 22, 58), std::string(37, ' '));
    }
    // Closed: the blue screen again.
    EXPECT_EQ(program.video.Text().At(12, 40).attr, MakeAttribute({Ink{1}, Paper{1}}));
  }
}

}  // namespace
}  // namespace morva
