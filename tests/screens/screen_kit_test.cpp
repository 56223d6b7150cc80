#include "screens/screen_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/number_field.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;

using testing::RowText;

TEST(FrameBox, DrawsFrameMarginsAndInterior) {
  TextScreen t;
  FrameBox(t, 12, 40, 10, 66, 0, 15, 11);
  EXPECT_EQ(t.At(6, 5).ch, 201);
  EXPECT_EQ(t.At(6, 75).ch, 187);
  EXPECT_EQ(t.At(18, 5).ch, 200);
  EXPECT_EQ(t.At(18, 75).ch, 188);
  for (int c = 6; c <= 74; ++c) {
    EXPECT_EQ(t.At(6, c).ch, 205) << "column " << c;
    EXPECT_EQ(t.At(18, c).ch, 205) << "column " << c;
  }
  for (int r = 7; r <= 17; ++r) {
    EXPECT_EQ(t.At(r, 5).ch, 186) << "row " << r;
    EXPECT_EQ(t.At(r, 75).ch, 186) << "row " << r;
    EXPECT_EQ(t.At(r, 5).attr, MakeAttribute(15, 0));
    EXPECT_EQ(t.At(r, 6).attr, MakeAttribute(11, 0)) << "margin, row " << r;
    EXPECT_EQ(t.At(r, 74).attr, MakeAttribute(11, 0)) << "margin, row " << r;
    EXPECT_EQ(t.At(r, 7).attr, MakeAttribute(11, 11)) << "interior, row " << r;
    EXPECT_EQ(t.At(r, 73).attr, MakeAttribute(11, 11)) << "interior, row " << r;
  }
  // Nothing outside the box.
  EXPECT_EQ(t.At(5, 40).attr, MakeAttribute(7, 0));
  EXPECT_EQ(t.At(19, 40).attr, MakeAttribute(7, 0));
  EXPECT_EQ(t.At(12, 4).attr, MakeAttribute(7, 0));
  EXPECT_EQ(t.At(12, 76).attr, MakeAttribute(7, 0));
  EXPECT_EQ(t.Foreground(), 11);
  EXPECT_EQ(t.Background(), 3);
}

TEST(FrameBox, OddSizesAreReducedByOne) {
  TextScreen odd, even;
  FrameBox(odd, 12, 40, 5, 41, 0, 15, 11);
  FrameBox(even, 12, 40, 4, 40, 0, 15, 11);
  EXPECT_EQ(odd.Visible(), even.Visible());
}

// Field settings in the given mode and help topic.
FieldSettings Field(EntryMode mode = EntryMode::NewDesign, int topic = 1,
                    EscMode esc = EscMode::EscToMainMenu) {
  FieldSettings p;
  p.help_topic = topic;
  p.mode = mode;
  p.esc = esc;
  p.blank_colour = 3;
  return p;
}

// Runs a field at row 10, column 20 with the given settings.
FieldResult RunField(Fixture& f, const FieldSettings& settings) {
  f.program.field = settings;
  return NumberField(f.program, 10, 20);
}

struct FieldCase {
  const char* name;
  std::vector<KeyCode> keys;
  FieldSettings params;
  FieldOutcome outcome;
  float value;
  int bells;
};

TEST(NumberField, KeySequences) {
  using key::kBackspace, key::kEnter, key::kEsc, key::kF1;
  const FieldCase cases[] = {
      {"typed 10000", {'1', '0', '0', '0', '0', kEnter}, Field(), FieldOutcome::Accepted, 10000, 0},
      {"typed 4.7E-8",
       {'4', '.', '7', 'E', '-', '8', kEnter},
       Field(),
       FieldOutcome::Accepted,
       4.7e-8f,
       0},
      {"negative refused", {'-', '5', kEnter, '2', kEnter}, Field(), FieldOutcome::Accepted, 2, 1},
      {"F1 test value", {kF1, kEnter}, Field(), FieldOutcome::Accepted, 10000, 0},
      {"F1 in old design does nothing",
       {kF1, kEnter, '3', kEnter},
       Field(EntryMode::OldDesign),
       FieldOutcome::Accepted,
       3,
       1},
      {"F1 in a topic without test value",
       {kF1, kEnter, '3', kEnter},
       Field(EntryMode::NewDesign, 6),
       FieldOutcome::Accepted,
       3,
       1},
      {"R restarts a new design", {'1', 'r'}, Field(), FieldOutcome::Restart, 0, 0},
      {"R ignored in old design",
       {'r', '1', kEnter},
       Field(EntryMode::OldDesign),
       FieldOutcome::Accepted,
       1,
       0},
      {"R ignored for a standard value",
       {'R', '1', kEnter},
       Field(EntryMode::StandardValue, 14),
       FieldOutcome::Accepted,
       1,
       0},
      {"Backspace clears the value",
       {'1', '2', kBackspace, kEnter, '7', kEnter},
       Field(),
       FieldOutcome::Accepted,
       7,
       1},
      {"lower-case e", {'1', 'e', '3', kEnter}, Field(), FieldOutcome::Accepted, 1000, 0},
      {"Esc returns nothing",
       {'5', kEsc},
       Field(EntryMode::NewDesign, 1, EscMode::EscReturnsNothing),
       FieldOutcome::NoValue,
       0,
       0},
      {"Esc to main menu", {'5', kEsc}, Field(), FieldOutcome::MainMenu, 0, 0},
      {"text after F1 extends the typed text",
       {'2', kF1, '5', kEnter},
       Field(),
       FieldOutcome::Accepted,
       25,
       0},
      {"only a point", {'.', kEnter, '1', kEnter}, Field(), FieldOutcome::Accepted, 1, 1},
      {"unknown keys ignored",
       {'x', key::kUp, key::kF4, '8', kEnter},
       Field(),
       FieldOutcome::Accepted,
       8,
       0},
      {"H without a page in topic 14",
       {'h', '9', kEnter},
       Field(EntryMode::StandardValue, 14),
       FieldOutcome::Accepted,
       9,
       0},
      {"F1 for a standard value",
       {kF1, kEnter},
       Field(EntryMode::StandardValue, 15),
       FieldOutcome::Accepted,
       4.7e-8f,
       0},
      {"beyond single precision",
       {'1', 'E', '9', '9', kEnter, '1', kEnter},
       Field(),
       FieldOutcome::Accepted,
       1,
       1},
  };
  for (const FieldCase& c : cases) {
    Fixture f;
    for (KeyCode k : c.keys) f.backend.Keys({k});
    const FieldResult r = RunField(f, c.params);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(f.backend.bells, c.bells) << c.name;
    EXPECT_EQ(f.backend.KeysLeft(), 0u) << c.name;
  }
}

TEST(NumberField, ShowsTypedTextAndTestValue) {
  Fixture f;
  TextScreen& t = f.program.video.Text();
  t.SetColor(0, 3);
  f.backend.Keys({key::kF1});
  f.backend.Keys({key::kEnter});
  (void)RunField(f, Field());
  EXPECT_EQ(RowText(t, 10, 20, 26), " 10000 ");
  EXPECT_EQ(t.At(10, 20).attr, MakeAttribute(15, 3));

  Fixture g;
  TextScreen& u = g.program.video.Text();
  u.SetColor(0, 3);
  g.backend.Type("12");
  g.backend.Keys({key::kBackspace, '4', key::kEnter});
  (void)RunField(g, Field());
  EXPECT_EQ(RowText(u, 10, 20, 33), "4             ");
  EXPECT_EQ(u.At(10, 20).attr, MakeAttribute(15, 3));
  EXPECT_EQ(u.At(10, 33).attr, MakeAttribute(3, 3));
}

// The colour a digit is written in after each kind of key: the caller's
// colour at first, bright white on the blank colour once the field was
// emptied, bright white on cyan after a test value or a help page.
TEST(NumberField, ColourOfTypedTextAfterEachKey) {
  const struct {
    const char* name;
    int topic;
    std::vector<KeyCode> before;
    int fg, bg;
  } cases[] = {
      {"as the caller set it", 1, {}, 2, 4},
      {"after Backspace", 1, {'1', key::kBackspace}, 15, 5},
      {"after a refused Enter", 1, {key::kEnter}, 15, 5},
      {"after F1", 1, {key::kF1}, 15, 3},
      {"after H", 1, {'h', key::kEnter}, 15, 3},
      {"after H in a topic without help", 14, {'h'}, 2, 4},
      {"after H in topic 16", 16, {'H'}, 2, 4},
  };
  for (const auto& c : cases) {
    Fixture f;
    TextScreen& t = f.program.video.Text();
    t.SetColor(2, 4);
    FieldSettings p = Field(EntryMode::StandardValue, c.topic);
    p.blank_colour = 5;
    for (KeyCode k : c.before) f.backend.Keys({k});
    f.backend.Keys({'7', key::kEnter});
    (void)RunField(f, p);
    EXPECT_EQ(t.At(10, 20).ch, '7') << c.name;
    EXPECT_EQ(t.At(10, 20).attr, MakeAttribute(c.fg, c.bg)) << c.name;
  }
}

TEST(NumberField, TestValueOfAStandardCapacitorIsShownInTheGeneralFormat) {
  Fixture f;
  f.backend.Keys({key::kF1, key::kEnter});
  (void)RunField(f, Field(EntryMode::StandardValue, 15));
  EXPECT_EQ(RowText(f.program.video.Text(), 10, 20, 28), " 4.7E-08 ");
}

TEST(NumberField, ThousandsOfKeysAndOverlongTextDoNotBreakTheScreen) {
  Fixture f;
  for (int i = 0; i < 5000; ++i) f.backend.Keys({'9'});
  f.backend.Keys({key::kEnter, '1', key::kEnter});
  const FieldResult r = RunField(f, Field());
  // So many digits are beyond single precision: no value, Enter beeps and
  // empties the field.
  EXPECT_EQ(f.backend.bells, 1);
  EXPECT_EQ(r.value, 1);
}

}  // namespace
}  // namespace morva
