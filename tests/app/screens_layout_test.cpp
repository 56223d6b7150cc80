// The title picture, the two menus, the circuit description notice, the
// quit screen and the error screen, position by position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/error_screen.h"
#include "app/loop_type_menu.h"
#include "app/selection_method_menu.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::Fixture;

using testing::RowText;

// Panels, their borders one pixel outside and the shadows, at points no text
// reaches.
TEST(TitlePicture, PanelsBordersAndShadows) {
  Fixture f;
  DrawTitle(f.program);
  const GraphicsScreen& g = f.program.video.Graphics();
  const struct {
    const char* what;
    int x, y, colour;
  } cases[] = {
      {"outside everything", 2, 2, 0},
      {"outer border corner", 4, 4, 15},
      {"outer border bottom right", 636, 321, 15},
      {"outer panel corner", 5, 5, 1},
      {"outer panel far corner", 635, 320, 1},
      {"below the outer border", 320, 330, 0},
      {"upper border", 89, 24, 15},
      {"upper border far corner", 531, 161, 15},
      {"upper panel", 90, 25, 6},
      {"upper panel far corner", 530, 160, 6},
      {"upper shadow, right", 535, 100, 0},
      {"upper shadow's black border", 540, 100, 0},
      {"blue beyond the upper shadow", 541, 100, 1},
      {"upper shadow, below", 300, 168, 0},
      {"blue below the upper shadow", 300, 169, 1},
      {"blue left of the upper shadow", 95, 165, 1},
      {"menu border", 159, 189, 15},
      {"menu border far corner", 471, 301, 15},
      {"menu panel", 160, 190, 3},
      {"menu panel far corner", 470, 300, 3},
      {"menu shadow, right", 475, 250, 0},
      {"menu shadow's black border", 478, 250, 0},
      {"blue beyond the menu shadow", 479, 250, 1},
      {"menu shadow, below", 300, 305, 0},
      {"blue below the menu shadow", 300, 309, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g.GetPixel(c.x, c.y), c.colour) << c.what << " (" << c.x << ", " << c.y << ")";
  }
}

struct Box {
  int x1 = 640, y1 = 350, x2 = -1, y2 = -1;
  int count = 0;
};

Box BoxOf(const GraphicsScreen& g, int colour, int x1, int y1, int x2, int y2) {
  Box b;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (g.GetPixel(x, y) != colour) continue;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x);
      b.y2 = std::max(b.y2, y);
      ++b.count;
    }
  }
  return b;
}

// Each text in its colour starts near its stated corner; a shadowed text
// has its shadow colour one pixel right and down of its own pixels.
TEST(TitlePicture, TextsInTheirColoursAndPlaces) {
  Fixture f;
  DrawTitle(f.program);
  const GraphicsScreen& g = f.program.video.Graphics();
  const struct {
    const char* what;
    int colour;
    int x, y;            // the stated upper-left corner
    int x1, y1, x2, y2;  // where to look for it
    int shadow;          // -1: none
  } cases[] = {
      {"banner", 14, 187, 110, 90, 25, 530, 160, 0},
      {"Select a Menu Item", 10, 230, 200, 160, 190, 470, 216, 8},
      {"F1..F3", 15, 220, 220, 160, 217, 255, 276, 8},
      {"Esc to Quit", 4, 260, 280, 160, 277, 470, 300, -1},
  };
  for (const auto& c : cases) {
    const Box b = BoxOf(g, c.colour, c.x1, c.y1, c.x2, c.y2);
    ASSERT_GT(b.count, 20) << c.what;
    EXPECT_GE(b.x1, c.x) << c.what;
    EXPECT_LE(b.x1, c.x + 4) << c.what;
    EXPECT_GE(b.y1, c.y) << c.what;
    EXPECT_LE(b.y1, c.y + 12) << c.what;
    if (c.shadow < 0) continue;
    for (int y = b.y1; y <= b.y2; ++y) {
      for (int x = b.x1; x <= b.x2; ++x) {
        if (g.GetPixel(x, y) != c.colour) continue;
        const int below = g.GetPixel(x + 1, y + 1);
        ASSERT_TRUE(below == c.colour || below == c.shadow)
            << c.what << ": " << below << " at (" << x + 1 << ", " << y + 1 << ")";
      }
    }
  }
  // The black menu words between the keys and the right edge.
  EXPECT_GT(BoxOf(g, 0, 260, 220, 470, 276).count, 100);
}

TEST(TitleKeys, F3ShowsTheLoadingNoticeInTextMode) {
  Fixture f;
  f.backend.Keys({key::kF3});
  EXPECT_EQ(TitleScreen(f.program), Screen::CircuitDescription);
  EXPECT_FALSE(f.program.video.InGraphicsMode());
  const TextScreen& t = f.program.video.Text();
  const std::string notice = "*** LOADING CIRCUIT DESCRIPTION ***";
  EXPECT_EQ(RowText(t, 12, 22, 21 + static_cast<int>(notice.size())), notice);
  EXPECT_EQ(t.At(12, 22).attr, MakeAttribute({Ink{14}, Paper{0}}));
  EXPECT_EQ(t.At(12, 56).attr, MakeAttribute({Ink{14}, Paper{0}}));
}

TEST(TitleKeys, EscQuitsOnAClearWhiteOnBlackTextScreen) {
  Fixture f;
  f.backend.Keys({key::kF1, key::kEsc, key::kEsc});
  EXPECT_EQ(RunScreens(f.program, Screen::Title), 0);
  const TextScreen& t = f.program.video.Text();
  EXPECT_FALSE(f.program.video.InGraphicsMode());
  for (const Cell& cell : t.Visible())
    ASSERT_EQ(cell, (Cell{' ', MakeAttribute({Ink{7}, Paper{0}})}));
  EXPECT_EQ(t.Foreground(), 7);
  EXPECT_EQ(t.Background(), 0);
}

// Keeps the text page each time the program asks for a key.
struct RecordingBackend : FakeBackend {
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    pages.push_back(video.Text().Visible());
  }
  std::vector<TextScreen::Page> pages;
};

// A text written at a row and column in a colour pair.
struct Span {
  int row, column, fg, bg;
  const char* text;
};

// Checks every cell of a text page: where a span lies, its character in its
// colours; elsewhere `other` says what is wrong with the cell, if anything.
// Names the first few faulty cells.
void CheckPage(const TextScreen::Page& page, const std::vector<Span>& spans,
               const std::function<std::string(int row, int column, const Cell&)>& other) {
  std::map<std::pair<int, int>, Cell> want;
  for (const Span& s : spans) {
    for (int i = 0; s.text[i]; ++i) {
      want[{s.row, s.column + i}] =
          Cell{static_cast<std::uint8_t>(s.text[i]), MakeAttribute({Ink{s.fg}, Paper{s.bg}})};
    }
  }
  int faults = 0;
  for (int row = 1; row <= TextScreen::kRows && faults < 5; ++row) {
    for (int column = 1; column <= TextScreen::kColumns && faults < 5; ++column) {
      const Cell& cell = page[(row - 1) * TextScreen::kColumns + column - 1];
      std::string fault;
      if (const auto it = want.find({row, column}); it != want.end()) {
        if (cell != it->second) {
          fault = "wants '" + std::string(1, static_cast<char>(it->second.ch)) + "' in colours " +
                  std::to_string(AttributeForeground(it->second.attr)) + "/" +
                  std::to_string(AttributeBackground(it->second.attr));
        }
      } else {
        fault = other(row, column, cell);
      }
      if (fault.empty()) continue;
      ++faults;
      ADD_FAILURE() << "row " << row << " column " << column << " holds " << int{cell.ch}
                    << " in colours " << AttributeForeground(cell.attr) << "/"
                    << AttributeBackground(cell.attr) << ": " << fault;
    }
  }
}

// Nothing on the cell but its background colour (8..15 shown as 0..7).
std::string BlankOn(int background, const Cell& cell) {
  if (cell.ch == ' ' && AttributeBackground(cell.attr) == (background & 7)) return "";
  return "wants a blank on background " + std::to_string(background);
}

// Both menus: a double-lined white frame from row 8 column 18 to row 16
// column 62 on a blue screen, a caption set into each long edge, the
// choices on cyan inside, their keys in white; a black column runs inside
// either side of the frame. Nothing else is on the screen.
TEST(Menus, Layout) {
  const struct {
    const char* name;
    Screen (*menu)(Program&);
    std::vector<Span> texts;
  } menus[] = {
      {"loop type",
       LoopTypeMenu,
       {{8, 29, 14, 0, " Enter 2nd Order Type "},
        {11, 32, 15, 11, "1"},
        {11, 34, 0, 11, "Type II Active"},
        {13, 32, 15, 11, "2"},
        {13, 34, 0, 11, "Type  I Passive"},
        {16, 32, 14, 0, " ESC  Main Menu "}}},
      {"selection method",
       SelectionMethodMenu,
       {{8, 31, 10, 0, " Selection Method "},
        {11, 30, 15, 11, " M"},
        {11, 32, 0, 11, "anual Entry of Data "},
        {13, 30, 15, 11, " S"},
        {13, 32, 0, 11, "elect PreviouS File "},
        {16, 33, 14, 0, " ESC "},
        {16, 38, 10, 0, "Main Menu "}}},
  };
  const auto frame = [](int row, int column, const Cell& cell) -> std::string {
    constexpr int kTop = 8, kBottom = 16, kLeft = 18, kRight = 62;
    if (row < kTop || row > kBottom || column < kLeft || column > kRight) return BlankOn(1, cell);
    if (row > kTop && row < kBottom && column > kLeft && column < kRight) {
      return BlankOn(column == kLeft + 1 || column == kRight - 1 ? 0 : 11, cell);
    }
    std::uint8_t line = 205;  // top and bottom
    if (column == kLeft || column == kRight) line = 186;
    if (row == kTop && column == kLeft) line = 201;
    if (row == kTop && column == kRight) line = 187;
    if (row == kBottom && column == kLeft) line = 200;
    if (row == kBottom && column == kRight) line = 188;
    if (cell == Cell{line, MakeAttribute({Ink{15}, Paper{0}})}) return "";
    return "wants frame line " + std::to_string(line) + " in white on black";
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(std::string(m.name) + " menu");
    Fixture f;
    EXPECT_THROW(m.menu(f.program), EndProgram);  // no keys: the menu as it waits
    CheckPage(f.program.video.Text().Visible(), m.texts, frame);
  }
}

// The error screen as it waits: the number in yellow on row 10, the message
// in light red on row 12, and for a code that waits for Enter the prompt in
// light green on row 14; nothing else.
TEST(ErrorScreen, Layout) {
  const Span prompt{14, 28, 10, 0, "<CR> to Restart Program"};
  const struct {
    int code;
    std::vector<Span> texts;
  } cases[] = {
      {11, {{10, 33, 14, 0, "Error #  11"}, {12, 32, 12, 0, "Division by Zero"}, prompt}},
      {7, {{10, 33, 14, 0, "Error #  7"}, {12, 33, 12, 0, "Out of Memory"}, prompt}},
      {25, {{10, 33, 14, 0, "Error #  25"}, prompt}},  // a code without a message
      {53, {{10, 33, 14, 0, "Error #  53"}, {12, 32, 12, 0, "File not Found"}}},
      {64, {{10, 33, 14, 0, "Error #  64"}, {12, 31, 12, 0, "No Name Specified"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    RecordingBackend backend;
    Program program(backend, Options{});
    program.error_code = c.code;
    program.error_screen = Screen::LoadDesignFile;
    backend.Keys({key::kEnter});
    (void)ErrorScreen(program);
    ASSERT_FALSE(backend.pages.empty());
    CheckPage(backend.pages.front(), c.texts,
              [](int, int, const Cell& cell) { return BlankOn(0, cell); });
  }
}

// What is typed after "<CR> to Restart Program" goes to row 16 from column
// 40 in black on black, and is gone when the title comes back.
TEST(ErrorScreen, TypedLineIsInvisibleAndDiscarded) {
  RecordingBackend backend;
  Program program(backend, Options{});
  program.error_code = 11;
  backend.Type("ab");
  backend.Keys({key::kEnter});
  EXPECT_EQ(ErrorScreen(program), Screen::Title);
  ASSERT_EQ(backend.pages.size(), 3u);
  const TextScreen::Page& typed = backend.pages.back();
  for (int i = 0; i < 2; ++i) {
    const Cell& cell = typed[15 * TextScreen::kColumns + 39 + i];
    EXPECT_EQ(cell.ch, "ab"[i]) << "column " << 40 + i;
    EXPECT_EQ(cell.attr, MakeAttribute({Ink{0}, Paper{0}})) << "column " << 40 + i;
  }
  for (const Cell& cell : program.video.Text().Visible()) ASSERT_EQ(cell.ch, ' ');
}

}  // namespace
}  // namespace morva
