// The help pages of the numeric fields and the formula sheet of the option
// menu: which keys leave them, what they leave behind.

#include "screens/help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/number_field.h"
#include "screens/screen_kit.h"
#include "support/fake_backend.h"

namespace morva {
namespace {

using testing::Fixture;
using testing::RowText;

// Every topic a field or the component screen offers a page for.
constexpr HelpTopic kTopicsWithPages[] = {
    HelpTopic::Bandwidth,      HelpTopic::Damping,  HelpTopic::VcoGain,   HelpTopic::DetectorGain,
    HelpTopic::Division,       HelpTopic::Gain,     HelpTopic::Reference, HelpTopic::OpAmpGain,
    HelpTopic::StandardValues, HelpTopic::DefaultR2};

std::string Named(HelpTopic topic) {
  return "topic " + std::to_string(static_cast<int>(topic));
}

// A screen where every cell differs from its neighbours, so that a cell a
// page leaves behind, or one put back in the wrong place, shows.
void FillBusyScreen(TextScreen& t) {
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      t.SetColor({Ink{(r + c) % 16}, Paper{(r * 3 + c) % 8}});
      t.PutChar(r, c, static_cast<std::uint8_t>('!' + (r * 7 + c) % 90));
    }
  }
  t.SetColor({Ink{15}, Paper{3}});
}

// Runs `show` with the keys queued; the visible text page when it was still
// waiting as the keys ran out, nothing when it returned. (Pages are compared
// with EXPECT_TRUE: a failing EXPECT_EQ would print all 2000 cells.)
template <class Show>
std::optional<TextScreen::Page> StillShown(const std::vector<KeyCode>& keys, Show show) {
  Fixture f;
  FillBusyScreen(f.program.video.Text());
  for (KeyCode k : keys) f.backend.Keys({k});
  try {
    show(f.program);
  } catch (const EndProgram&) {
    return f.program.video.Text().Visible();
  }
  return std::nullopt;
}

// Keys that leave neither a topic page nor a formula page.
const std::vector<KeyCode> kKeysThatStay = {key::kEsc,
                                            key::kF1,
                                            key::kF2,
                                            key::kF3,
                                            key::kF4,
                                            key::kF5,
                                            key::kF10,
                                            key::kShiftF1,
                                            key::kUp,
                                            key::kDown,
                                            key::kBackspace,
                                            key::kTab,
                                            key::kHome,
                                            key::kDel,
                                            'R',
                                            'r',
                                            'h',
                                            'q',
                                            '7',
                                            '.',
                                            key::kSpace};

TEST(HelpTopic, EachTopicHasItsPageAndTestValue) {
  const struct {
    HelpTopic topic;
    bool page;
    std::optional<float> test_value;
  } topics[] = {
      {HelpTopic::Bandwidth, true, 10000.0f},
      {HelpTopic::Damping, true, 0.707f},
      {HelpTopic::VcoGain, true, 5000000.0f},
      {HelpTopic::DetectorGain, true, 0.796f},
      {HelpTopic::Division, true, 400.0f},
      {HelpTopic::Gain, true, 10.0f},
      {HelpTopic::Reference, true, 500000.0f},
      {HelpTopic::OpAmpGain, true, 100000.0f},
      {HelpTopic::StandardValues, true, std::nullopt},
      {HelpTopic::DefaultR2, true, 1000.0f},
      {HelpTopic::StandardR1, false, 15000.0f},
      {HelpTopic::StandardC1, false, 4.7e-8f},
      {HelpTopic::StandardR2, false, 1000.0f},
      {HelpTopic{6}, false, std::nullopt},
  };
  for (const auto& t : topics) {
    SCOPED_TRACE(Named(t.topic));
    EXPECT_EQ(HasHelpPage(t.topic), t.page);
    EXPECT_EQ(TestValue(t.topic), t.test_value);
  }
}

TEST(HelpPage, OnlyEnterLeavesAndTypedTextIsNotShown) {
  for (const HelpTopic topic : kTopicsWithPages) {
    SCOPED_TRACE(Named(topic));
    const auto show = [topic](Program& p) { ShowHelp(p, topic); };
    const std::optional<TextScreen::Page> page = StillShown({}, show);
    ASSERT_TRUE(page);
    for (const KeyCode k : kKeysThatStay) {
      EXPECT_TRUE(StillShown({k}, show) == page) << "key " << k;
    }
    EXPECT_TRUE(StillShown({'1', '2', 'a', 'b', key::kBackspace}, show) == page);
    EXPECT_FALSE(StillShown({key::kPgUp, key::kPgDn, key::kEnter}, show));
  }
}

TEST(HelpPage, EnterPutsTheScreenBackInBrightWhiteOnCyan) {
  for (const HelpTopic topic : kTopicsWithPages) {
    SCOPED_TRACE(Named(topic));
    Fixture f;
    TextScreen& t = f.program.video.Text();
    FillBusyScreen(t);
    t.SetColor({Ink{2}, Paper{4}});
    const TextScreen::Page before = t.Visible();
    f.backend.Type("x9");
    f.backend.Keys({key::kEsc, key::kEnter, '5'});
    ShowHelp(f.program, topic);
    EXPECT_EQ(f.backend.KeysLeft(), 1u);
    EXPECT_TRUE(t.Visible() == before);
    EXPECT_EQ(t.Foreground(), 15);
    EXPECT_EQ(t.Background(), 3);
    EXPECT_FALSE(t.CursorVisible());
  }
}

TEST(HelpPage, TopicsWithoutAPageShowNothingAndWaitForNothing) {
  for (const HelpTopic topic :
       {HelpTopic::StandardR1, HelpTopic::StandardC1, HelpTopic::StandardR2, HelpTopic{0}}) {
    SCOPED_TRACE(Named(topic));
    EXPECT_FALSE(HasHelpPage(topic));
    Fixture f;
    TextScreen& t = f.program.video.Text();
    FillBusyScreen(t);
    const TextScreen::Page before = t.Visible();
    f.backend.Keys({key::kEnter});
    ShowHelp(f.program, topic);
    EXPECT_EQ(f.backend.KeysLeft(), 1u);
    EXPECT_TRUE(t.Visible() == before);
    EXPECT_EQ(t.Foreground(), 15);
    EXPECT_EQ(t.Background(), 3);
  }
}

// H in a field shows its page over the field; after Enter the field and the
// screen are as they were, and typing goes on from the text before H.
TEST(HelpPage, TheFieldGoesOnWithItsTextAndTheScreenAsBefore) {
  for (const HelpTopic topic : kTopicsWithPages) {
    SCOPED_TRACE(Named(topic));
    const FieldDescription described{topic, std::nullopt};
    const auto field = [&described](Program& p) { (void)NumberField(p, {14, 58, 3}, described); };
    const std::optional<TextScreen::Page> typed = StillShown({'1', '2'}, field);
    ASSERT_TRUE(typed);
    const std::optional<TextScreen::Page> on_page = StillShown({'1', '2', 'H'}, field);
    ASSERT_TRUE(on_page);
    EXPECT_FALSE(on_page == typed);
    EXPECT_TRUE(StillShown({'1', '2', 'H', '4', key::kEsc, key::kEnter}, field) == typed);

    Fixture f;
    f.backend.Keys({'1', '2', 'h', '4', key::kEnter, '3', key::kEnter});
    const FieldResult result = NumberField(f.program, {14, 58, 3}, described);
    EXPECT_EQ(result.outcome, FieldOutcome::Accepted);
    EXPECT_EQ(result.value, 123);
    EXPECT_EQ(RowText(f.program.video.Text(), 14, 58, 60), "123");
  }
}

// The first and the second formula page as each is first drawn.
TextScreen::Page FormulaPage(const std::vector<KeyCode>& keys) {
  const std::optional<TextScreen::Page> page = StillShown(keys, FormulaSheet);
  EXPECT_TRUE(page);
  return page.value_or(TextScreen::Page{});
}

TEST(FormulaSheet, PageKeysAndTheKeysThatDoNothing) {
  const TextScreen::Page first = FormulaPage({});
  const TextScreen::Page second = FormulaPage({key::kPgDn});
  ASSERT_FALSE(first == second);

  using key::kEnter, key::kPgDn, key::kPgUp;
  const struct {
    const char* name;
    std::vector<KeyCode> keys;
    int page;  // 0: the sheet has ended
  } cases[] = {
      {"Enter ends on the first page", {kEnter}, 0},
      {"Enter ends on the second page", {kPgDn, kEnter}, 0},
      {"PgUp on the first page does nothing", {kPgUp}, 1},
      {"PgDn on the second page does nothing", {kPgDn, kPgDn}, 2},
      {"PgUp goes back to the first page, drawn in full", {kPgDn, kPgUp}, 1},
      {"and PgDn to the second again", {kPgDn, kPgUp, kPgUp, kPgDn}, 2},
      {"other keys on the first page", kKeysThatStay, 1},
  };
  for (const auto& c : cases) {
    const std::optional<TextScreen::Page> shown = StillShown(c.keys, FormulaSheet);
    if (c.page == 0) {
      EXPECT_FALSE(shown) << c.name;
    } else {
      ASSERT_TRUE(shown) << c.name;
      EXPECT_TRUE(*shown == (c.page == 1 ? first : second)) << c.name;
    }
  }
  std::vector<KeyCode> on_second = {kPgDn};
  on_second.insert(on_second.end(), kKeysThatStay.begin(), kKeysThatStay.end());
  EXPECT_TRUE(StillShown(on_second, FormulaSheet) == second);
}

TEST(FormulaSheet, EndsInBlueOnBlueAndLeavesTheRestToItsCaller) {
  Fixture f;
  TextScreen& t = f.program.video.Text();
  FillBusyScreen(t);
  f.backend.Keys({key::kPgDn, key::kEnter, 'x'});
  FormulaSheet(f.program);
  EXPECT_EQ(f.backend.KeysLeft(), 1u);
  EXPECT_EQ(t.Foreground(), 1);
  EXPECT_EQ(t.Background(), 1);
  // The caller restores the screen: the second page is still there.
  EXPECT_EQ(RowText(t, 4, 19, 35), "Tracking Range FT");
}

}  // namespace
}  // namespace morva
