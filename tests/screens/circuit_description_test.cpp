// The circuit description's two graphics pages: which keys turn or leave
// them, and what the title finds afterwards.

#include "screens/circuit_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/dispatcher.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;

// What a graphics page shows: its pixels, its cell text and the colour the
// background pixels are shown in.
struct Picture {
  std::vector<std::uint8_t> pixels;
  TextScreen::Page cells;
  int background;
  bool operator==(const Picture&) const = default;
};

// Runs the circuit description with the keys queued, starting over a
// graphics screen full of other drawing; the page shown when the keys ran
// out, nothing when it returned.
std::optional<Picture> Shown(const std::vector<KeyCode>& keys) {
  Fixture f;
  Video& video = f.program.video;
  video.SetGraphicsMode();
  video.Graphics().Rectangle(0, 0, 639, 349, 12, true);
  video.Graphics().SetColor({Ink{14}, Paper{4}});
  video.Graphics().Locate(12, 30);
  video.Graphics().Print("left over");
  for (KeyCode k : keys) f.backend.Keys({k});
  try {
    (void)CircuitDescription(f.program);
  } catch (const EndProgram&) {
    const GraphicsScreen& g = video.Graphics();
    EXPECT_TRUE(video.InGraphicsMode());
    return Picture{g.Pixels(), g.Cells(), g.DisplayBackground()};
  }
  return std::nullopt;
}

int Pixel(const Picture& p, int x, int y) {
  return p.pixels[y * GraphicsScreen::kWidth + x];
}

TEST(CircuitDescription, EnterTurnsThePageAndOtherKeysDoNothing) {
  const std::optional<Picture> active = Shown({});
  const std::optional<Picture> passive = Shown({key::kEnter});
  ASSERT_TRUE(active && passive);
  // Each page from a cleared screen: the op-amp's output corner only on
  // the first, the passive R2's lower end only on the second, nothing left
  // of the drawing before, and the background shown blue.
  EXPECT_EQ(Pixel(*active, 360, 160), 15);
  EXPECT_EQ(Pixel(*passive, 360, 160), 0);
  EXPECT_EQ(Pixel(*active, 311, 176), 0);
  EXPECT_EQ(Pixel(*passive, 311, 176), 15);
  for (const Picture* page : {&*active, &*passive}) {
    EXPECT_EQ(Pixel(*page, 0, 0), 0);
    EXPECT_EQ(page->cells[11 * TextScreen::kColumns + 30].ch, 0);
    EXPECT_EQ(page->background, 1);
  }

  const std::vector<KeyCode> ignored = {
      'a',        'R',        key::kSpace, key::kTab,     key::kBackspace, key::kF1,
      key::kF2,   key::kF3,   key::kF10,   key::kShiftF1, key::kUp,        key::kDown,
      key::kPgUp, key::kPgDn, key::kHome,  key::kDel};
  for (const KeyCode k : ignored) {
    EXPECT_TRUE(Shown({k}) == active) << "key " << k << " on the first page";
    EXPECT_TRUE(Shown({key::kEnter, k}) == passive) << "key " << k << " on the second page";
  }
  EXPECT_TRUE(Shown({key::kEnter, key::kEnter}) == active);
  EXPECT_TRUE(Shown({key::kEnter, key::kEnter, key::kEnter}) == passive);
  EXPECT_FALSE(Shown({key::kEsc}));
  EXPECT_FALSE(Shown({key::kEnter, key::kEsc}));
}

TEST(CircuitDescription, EscGoesToTheTitleInTextModeYellowOnBlack) {
  for (const std::vector<KeyCode>& keys :
       {std::vector<KeyCode>{key::kEsc}, {key::kEnter, key::kEsc}, {key::kEnter, 'x', key::kEsc}}) {
    Fixture f;
    for (KeyCode k : keys) f.backend.Keys({k});
    EXPECT_EQ(CircuitDescription(f.program), Screen::Title);
    EXPECT_EQ(f.backend.KeysLeft(), 0u);
    EXPECT_FALSE(f.program.video.InGraphicsMode());
    EXPECT_EQ(f.program.video.Text().Foreground(), 14);
    EXPECT_EQ(f.program.video.Text().Background(), 0);
  }
}

// From the title and back with a design in memory: the record and its
// flags are as they were, and the title takes its keys again.
TEST(CircuitDescription, TheDesignIsKeptAcrossTheVisit) {
  // Every value of the record different from 0 and from every other.
  static_assert(std::is_trivially_copyable_v<DesignRecord>);
  static_assert(sizeof(DesignRecord) % sizeof(float) == 0);
  float values[sizeof(DesignRecord) / sizeof(float)];
  for (std::size_t i = 0; i < std::size(values); ++i) values[i] = 0.5f + static_cast<float>(i);
  Fixture f;
  std::memcpy(&f.program.record, values, sizeof values);
  f.program.flags.loaded_from_file = 1;
  const DesignRecord before = f.program.record;
  f.backend.Keys(
      {key::kF3, 'q', key::kEnter, key::kEnter, key::kEsc, key::kF3, key::kEsc, key::kEsc});
  EXPECT_EQ(RunScreens(f.program, Screen::Title), 0);
  EXPECT_EQ(f.backend.KeysLeft(), 0u);
  EXPECT_EQ(std::memcmp(&f.program.record, &before, sizeof before), 0);
  EXPECT_EQ(f.program.flags.loaded_from_file, 1);
}

}  // namespace
}  // namespace morva
