/*
 * Checks the framed box and the numeric entry field by what they leave on the text screen, cell by
 * cell. The box tests draw straight onto a TextScreen; the field tests first queue all their keys
 * on a Fixture's backend, since the field reads them from there until it returns. Field turns a
 * short choice of what is offered into a FieldDescription, and RunField runs it at one fixed
 * place. The tests then compare the result, the characters and colours, the bells or the keys
 * still unread.
 */
#include "screens/screen_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/number_field.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;

using testing::RowText;

// The box is given as centre row 12, centre column 40, height 10 and width 66. The interior
// reaches half the size each way: rows 7 to 17 and columns 7 to 73 (40 - 33 to 40 + 33). A margin
// of one column stands on the left and right only, and the frame lies around that, at rows 6 and
// 18 and columns 5 and 75.
TEST(FrameBox, DrawsFrameMarginsAndInterior) {
  TextScreen t;
  FrameBox(t, {12, 40, 10, 66}, {Ink{15}, Paper{0}}, Paper{11});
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
    EXPECT_EQ(t.At(r, 5).attr, MakeAttribute({Ink{15}, Paper{0}}));
    EXPECT_EQ(t.At(r, 6).attr, MakeAttribute({Ink{11}, Paper{0}})) << "margin, row " << r;
    EXPECT_EQ(t.At(r, 74).attr, MakeAttribute({Ink{11}, Paper{0}})) << "margin, row " << r;
    EXPECT_EQ(t.At(r, 7).attr, MakeAttribute({Ink{11}, Paper{11}})) << "interior, row " << r;
    EXPECT_EQ(t.At(r, 73).attr, MakeAttribute({Ink{11}, Paper{11}})) << "interior, row " << r;
  }
  // Nothing outside the box.
  EXPECT_EQ(t.At(5, 40).attr, MakeAttribute({Ink{7}, Paper{0}}));
  EXPECT_EQ(t.At(19, 40).attr, MakeAttribute({Ink{7}, Paper{0}}));
  EXPECT_EQ(t.At(12, 4).attr, MakeAttribute({Ink{7}, Paper{0}}));
  EXPECT_EQ(t.At(12, 76).attr, MakeAttribute({Ink{7}, Paper{0}}));
  // FrameBox leaves the interior's colours set for whoever writes next. Paper 11 reads back as
  // background 3, which is 11 - 8.
  EXPECT_EQ(t.Foreground(), 11);
  EXPECT_EQ(t.Background(), 3);
}

// A box reaches equally far on both sides of its centre, so 5 by 41 must come out as 4 by 40, cell
// for cell.
TEST(FrameBox, OddSizesAreReducedByOne) {
  TextScreen odd, even;
  FrameBox(odd, {12, 40, 5, 41}, {Ink{15}, Paper{0}}, Paper{11});
  FrameBox(even, {12, 40, 4, 40}, {Ink{15}, Paper{0}}, Paper{11});
  EXPECT_EQ(odd.Visible(), even.Visible());
}

// What a field offers: F1 and R as a new design's field does (both), F1
// alone as a standard value's, neither as an old design's.
enum class Offers { TestValueAndRestart, TestValue, Nothing };

// Starts from the topic's own description and then overrides it: restarts is set outright, while
// test_value is only ever taken away. A topic that has none, such as StandardValues, therefore has
// none with Offers::TestValue either.
FieldDescription Field(Offers offers = Offers::TestValueAndRestart,
                       HelpTopic topic = HelpTopic::Bandwidth,
                       EscMode esc = EscMode::EscToMainMenu) {
  FieldDescription field = TopicField(topic, esc);
  field.restarts = offers == Offers::TestValueAndRestart;
  if (offers == Offers::Nothing) field.test_value.reset();
  return field;
}

// Runs a field at row 10, column 20, emptied to cyan, as described.
FieldResult RunField(Fixture& f, const FieldDescription& field, int blank_colour = 3) {
  return NumberField(f.program, {10, 20, blank_colour}, field);
}

// What a case's field offers, made into its description when the case runs
// (a table of the descriptions themselves crashes GCC 12's optimiser).
struct FieldKind {
  // With these defaults FieldKind{} stands for a new design's bandwidth field, where Esc leads to
  // the main menu.
  Offers offers = Offers::TestValueAndRestart;
  HelpTopic topic = HelpTopic::Bandwidth;
  EscMode esc = EscMode::EscToMainMenu;
};

struct FieldCase {
  const char* name;
  std::vector<KeyCode> keys;
  FieldKind field;
  FieldOutcome outcome;
  float value;
  int bells;
};

// The bells tell where Enter was refused. After '-' '5' the Enter beeps once and empties the
// field, so the 2 that follows is read alone. After '1' '2' Backspace the next Enter beeps as
// well, which shows that Backspace drops the whole text and not just the last digit. F1 shows the
// test value without touching the typed text: '2' F1 '5' gives 25. 1E99 is refused because a float
// ends near 3.4E38. Ignored keys, such as R in an old design, do not beep.
TEST(NumberField, KeySequences) {
  using key::kBackspace, key::kEnter, key::kEsc, key::kF1;
  const FieldCase cases[] = {
      {"typed 10000",
       {'1', '0', '0', '0', '0', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       10000,
       0},
      {"typed 4.7E-8",
       {'4', '.', '7', 'E', '-', '8', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       4.7e-8f,
       0},
      {"negative refused",
       {'-', '5', kEnter, '2', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       2,
       1},
      {"F1 test value", {kF1, kEnter}, FieldKind{}, FieldOutcome::Accepted, 10000, 0},
      {"F1 in old design does nothing",
       {kF1, kEnter, '3', kEnter},
       FieldKind{Offers::Nothing},
       FieldOutcome::Accepted,
       3,
       1},
      {"F1 in a topic without test value",
       {kF1, kEnter, '3', kEnter},
       FieldKind{Offers::TestValue, HelpTopic::StandardValues},
       FieldOutcome::Accepted,
       3,
       1},
      {"R restarts a new design", {'1', 'r'}, FieldKind{}, FieldOutcome::Restart, 0, 0},
      {"R ignored in old design",
       {'r', '1', kEnter},
       FieldKind{Offers::Nothing},
       FieldOutcome::Accepted,
       1,
       0},
      {"R ignored for a standard value",
       {'R', '1', kEnter},
       FieldKind{Offers::TestValue, HelpTopic::StandardR1},
       FieldOutcome::Accepted,
       1,
       0},
      {"Backspace clears the value",
       {'1', '2', kBackspace, kEnter, '7', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       7,
       1},
      {"lower-case e", {'1', 'e', '3', kEnter}, FieldKind{}, FieldOutcome::Accepted, 1000, 0},
      {"Esc returns nothing",
       {'5', kEsc},
       FieldKind{Offers::TestValueAndRestart, HelpTopic::Bandwidth, EscMode::EscReturnsNothing},
       FieldOutcome::NoValue,
       0,
       0},
      {"Esc to main menu", {'5', kEsc}, FieldKind{}, FieldOutcome::MainMenu, 0, 0},
      {"text after F1 extends the typed text",
       {'2', kF1, '5', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       25,
       0},
      {"only a point", {'.', kEnter, '1', kEnter}, FieldKind{}, FieldOutcome::Accepted, 1, 1},
      {"unknown keys ignored",
       {'x', key::kUp, key::kF4, '8', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       8,
       0},
      {"H without a page in topic 14",
       {'h', '9', kEnter},
       FieldKind{Offers::TestValue, HelpTopic::StandardR1},
       FieldOutcome::Accepted,
       9,
       0},
      {"F1 for a standard value",
       {kF1, kEnter},
       FieldKind{Offers::TestValue, HelpTopic::StandardC1},
       FieldOutcome::Accepted,
       4.7e-8f,
       0},
      {"beyond single precision",
       {'1', 'E', '9', '9', kEnter, '1', kEnter},
       FieldKind{},
       FieldOutcome::Accepted,
       1,
       1},
  };
  for (const FieldCase& c : cases) {
    Fixture f;
    for (KeyCode k : c.keys) f.backend.Keys({k});
    const FieldResult r = RunField(f, Field(c.field.offers, c.field.topic, c.field.esc));
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(f.backend.bells, c.bells) << c.name;
    // An Enter accepted too early would leave keys here: 2 of them in the case "negative refused".
    EXPECT_EQ(f.backend.KeysLeft(), 0u) << c.name;
  }
}

TEST(NumberField, ShowsTypedTextAndTestValue) {
  Fixture f;
  TextScreen& t = f.program.video.Text();
  t.SetColor({Ink{0}, Paper{3}});
  f.backend.Keys({key::kF1});
  f.backend.Keys({key::kEnter});
  (void)RunField(f, Field());
  // A test value is written with a blank on either side, typed text without: the 4 further down
  // stands in column 20 itself.
  EXPECT_EQ(RowText(t, 10, 20, 26), " 10000 ");
  EXPECT_EQ(t.At(10, 20).attr, MakeAttribute({Ink{15}, Paper{3}}));

  Fixture g;
  TextScreen& u = g.program.video.Text();
  u.SetColor({Ink{0}, Paper{3}});
  g.backend.Type("12");
  g.backend.Keys({key::kBackspace, '4', key::kEnter});
  (void)RunField(g, Field());
  EXPECT_EQ(RowText(u, 10, 20, 33), "4             ");
  EXPECT_EQ(u.At(10, 20).attr, MakeAttribute({Ink{15}, Paper{3}}));
  // Column 33 is the last of the 14 cells (20 + 14 - 1); emptying writes them with the blank
  // colour as both ink and paper.
  EXPECT_EQ(u.At(10, 33).attr, MakeAttribute({Ink{3}, Paper{3}}));
}

// The colour a digit is written in after each kind of key: the caller's
// colour at first, bright white on the blank colour once the field was
// emptied, bright white on cyan after a test value or a help page.
TEST(NumberField, ColourOfTypedTextAfterEachKey) {
  const struct {
    const char* name;
    HelpTopic topic;
    std::vector<KeyCode> before;
    int fg, bg;
  } cases[] = {
      {"as the caller set it", HelpTopic::Bandwidth, {}, 2, 4},
      {"after Backspace", HelpTopic::Bandwidth, {'1', key::kBackspace}, 15, 5},
      {"after a refused Enter", HelpTopic::Bandwidth, {key::kEnter}, 15, 5},
      {"after F1", HelpTopic::Bandwidth, {key::kF1}, 15, 3},
      {"after H", HelpTopic::Bandwidth, {'h', key::kEnter}, 15, 3},
      {"after H in a topic without help", HelpTopic::StandardR1, {'h'}, 2, 4},
      {"after H in the standard R2's topic", HelpTopic::StandardR2, {'H'}, 2, 4},
  };
  for (const auto& c : cases) {
    Fixture f;
    TextScreen& t = f.program.video.Text();
    // The caller's 2 on 4, the blank colour 5 and cyan 3 all differ, so the paper alone tells
    // which step set the colour.
    t.SetColor({Ink{2}, Paper{4}});
    for (KeyCode k : c.before) f.backend.Keys({k});
    f.backend.Keys({'7', key::kEnter});
    (void)RunField(f, Field(Offers::TestValue, c.topic), 5);
    // The 7 is in the first cell even after F1 or Backspace, as typing starts there whenever no
    // typed text stands before it.
    EXPECT_EQ(t.At(10, 20).ch, '7') << c.name;
    EXPECT_EQ(t.At(10, 20).attr, MakeAttribute({Ink{c.fg}, Paper{c.bg}})) << c.name;
  }
}

TEST(NumberField, TestValueOfAStandardCapacitorIsShownInTheGeneralFormat) {
  Fixture f;
  f.backend.Keys({key::kF1, key::kEnter});
  (void)RunField(f, Field(Offers::TestValue, HelpTopic::StandardC1));
  EXPECT_EQ(RowText(f.program.video.Text(), 10, 20, 28), " 4.7E-08 ");
}

// What a user sees of a row: the characters and their backgrounds (the
// colour of a blank's ink shows nowhere).
std::string SeenRow(const TextScreen& t, int row) {
  // Each column gives two characters, so column c begins at index 2 * (c - 1).
  std::string seen;
  for (int c = 1; c <= 80; ++c) {
    seen += static_cast<char>(t.At(row, c).ch);
    seen += static_cast<char>('a' + AttributeBackground(t.At(row, c).attr));
  }
  return seen;
}

TEST(NumberField, TakesNoMoreThanItsCellsAndBackspaceLeavesTheScreenAsItWas) {
  // A field of a new design: at column 60 of its box, whose margin is at
  // column 74 and its frame at 75.
  Fixture f;
  TextScreen& t = f.program.video.Text();
  FrameBox(t, {12, 40, 10, 66}, {Ink{15}, Paper{0}}, Paper{11});
  t.SetColor({Ink{15}, Paper{11}});
  const std::string before = SeenRow(t, 10);
  for (int i = 0; i < 40; ++i) f.backend.Keys({static_cast<KeyCode>('0' + i % 10)});
  f.backend.Keys({key::kEsc});
  (void)NumberField(f.program, {10, 60, 3}, Field());
  EXPECT_EQ(RowText(t, 10, 60, 73), "01234567890123");
  // Index 2 * 73 is where column 74 begins: the margin, the frame and what lies beyond must be
  // untouched.
  EXPECT_EQ(SeenRow(t, 10).substr(2 * 73), before.substr(2 * 73));
  EXPECT_EQ(f.backend.bells, 26);

  // Backspace after the refused digits: the row as it was.
  Fixture g;
  TextScreen& u = g.program.video.Text();
  FrameBox(u, {12, 40, 10, 66}, {Ink{15}, Paper{0}}, Paper{11});
  u.SetColor({Ink{15}, Paper{11}});
  for (int i = 0; i < 40; ++i) g.backend.Keys({'9'});
  g.backend.Keys({key::kBackspace, '5', key::kEnter});
  const FieldResult r = NumberField(g.program, {10, 60, 3}, Field());
  // The digits within the cells keep their meaning.
  EXPECT_EQ(r.value, 5);
  EXPECT_EQ(RowText(u, 10, 60, 73), "5             ");
  Fixture h;
  TextScreen& v = h.program.video.Text();
  FrameBox(v, {12, 40, 10, 66}, {Ink{15}, Paper{0}}, Paper{11});
  v.SetColor({Ink{15}, Paper{11}});
  for (int i = 0; i < 40; ++i) h.backend.Keys({'9'});
  // Esc instead of another digit leaves the row as Backspace made it. It can equal the untouched
  // row because the blank colour 3 is also the background that paper 11 reads back as.
  h.backend.Keys({key::kBackspace, key::kEsc});
  (void)NumberField(h.program, {10, 60, 3}, Field());
  EXPECT_EQ(SeenRow(v, 10), before);
}

TEST(NumberField, FourteenDigitsReadAsTheirNumber) {
  Fixture f;
  f.backend.Type("12345678901234");
  // The 5 is the fifteenth digit: it beeps and is dropped, else the value would be about ten times
  // as large. Both sides of the comparison are rounded alike, as floats of this size lie 2^20
  // apart.
  f.backend.Keys({'5', key::kEnter});
  EXPECT_EQ(RunField(f, Field()).value, 12345678901234.0f);
  EXPECT_EQ(f.backend.bells, 1);
}

TEST(NumberField, ThousandsOfKeysAndOverlongTextDoNotBreakTheScreen) {
  Fixture f;
  for (int i = 0; i < 5000; ++i) f.backend.Keys({'9'});
  f.backend.Keys({key::kEnter, '1', key::kEnter});
  const FieldResult r = RunField(f, Field());
  // The field takes 14 digits and beeps for each one more; Enter takes them.
  EXPECT_EQ(f.backend.bells, 5000 - 14);
  EXPECT_EQ(r.value, 99999999999999.0f);
  // The first Enter already accepts the 14 nines, so '1' and the second Enter stay unread.
  EXPECT_EQ(f.backend.KeysLeft(), 2u);
}

}  // namespace
}  // namespace morva
