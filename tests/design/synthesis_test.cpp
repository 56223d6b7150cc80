/*
 * Checks the steps that turn a wanted loop into time constants, gain margins and component values.
 * SynthesizeTimeConstants has to run first, because the margin tests and ComputeComponents read
 * the K, T1 and T2 it leaves in the DesignRecord. Synthesize joins the time constants and margin
 * tests in one call, puts warnings to a callback and returns the step to take next. The record is
 * changed in place, so a test can tell from its old values how far a failed step got.
 */
#include "design/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "design/checked_math.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::WantedTestLoop;

using testing::ErrorCode;

// Relative closeness to the digits a figure is quoted with.
void ExpectNear(const char* name, double actual, double expected, double rel) {
  // The tolerance scales with the expected value: 625176.9 at 1e-7 allows about 0.06 either way,
  // while an expected zero would allow nothing.
  EXPECT_NEAR(actual, expected, std::fabs(expected) * rel) << name;
}

TEST(Synthesis, TestValuesGiveTheQuotedTimeConstantsAndComponents) {
  struct Case {
    float loop_type;
    double T2, T1, R1, C1;
  };
  const Case cases[] = {
      {kActiveLoop, 4.6315e-05, 6.7073e-04, 14481.9, 4.6315e-08},
      {kPassiveLoop, 4.4715e-05, 6.2601e-04, 14000.0, 4.4715e-08},
  };
  // Both rows share K and WN. The active loop has T2 = 2*DF/WN and T1 = K/WN^2; the passive one
  // takes 1/K = 1.6e-06 off T2, then T2 off T1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop_type == kActiveLoop ? "active" : "passive");
    DesignRecord r = WantedTestLoop(c.loop_type);
    SynthesizeTimeConstants(r);
    // 32-bit arithmetic gives 30530.064 (quoted elsewhere as 30530.07).
    EXPECT_EQ(r.WN, 30530.064f);
    ExpectNear("K", r.K, 625176.9, 1e-7);
    ExpectNear("T2", r.T2, c.T2, 1e-4);
    ExpectNear("T1", r.T1, c.T1, 1e-4);
    EXPECT_EQ(r.KO, c.loop_type == kPassiveLoop ? 1.0f : 100000.0f);
    // R2 must be set first, since the other parts follow from it: C1 = T2/R2 = 4.6315e-05/1000,
    // then R1 = T1/C1 = 14481.9 for the active loop.
    r.R2 = 1000;
    ComputeComponents(r);
    ExpectNear("C1", r.C1, c.C1, 1e-4);
    ExpectNear("R1", r.R1, c.R1, 1e-5);
    EXPECT_EQ(r.R2, 1000.0f);
  }
}

TEST(Synthesis, ActiveTestValuesHaveMarginsAboveTwentyDecibels) {
  DesignRecord r = WantedTestLoop(kActiveLoop);
  DesignFlags flags;
  int asked = 0;
  // LO comes from KO*T1 = 67.07 and HI from K*T2 = 28.96. Both exceed 10, the ratio at 20 dB, so
  // the counting callback must stay unused.
  const auto result = Synthesize(r, flags, [&](int) { return ++asked, kAnswerEnter; });
  EXPECT_EQ(result, SynthesisResult::Done);
  EXPECT_EQ(asked, 0);
  ExpectNear("LO", r.gain_margin_lo, 36.53, 1e-3);
  ExpectNear("HI", r.gain_margin_hi, 29.23, 1e-3);
}

TEST(Synthesis, WarningsLeadWhereTheAnswerSays) {
  struct Case {
    const char* name;
    float loop_type, KA, KO;
    int answer;
    std::vector<int> asked;
    SynthesisResult result;
    int flag_answer;
  };
  // KA = 3 instead of 10 cuts K*T2 from 28.96 to 8.69, or 18.78 dB, which brings up warning 3. KO
  // = 100 makes KO*T1 less than 0.1 in an active loop, which brings up warning 2. Enter after a
  // high warning leads to a new choice of R2.
  const Case cases[] = {
      {"low margin, Enter", kActiveLoop, 10, 100, kAnswerEnter, {2}, SynthesisResult::Done, 0},
      {"low margin, F10", kActiveLoop, 10, 100, kAnswerF10, {2}, SynthesisResult::RestartChain, 1},
      {"high margin, Enter",
       kActiveLoop,
       3,
       100000,
       kAnswerEnter,
       {3},
       SynthesisResult::SelectR2ThenPlot,
       0},
      {"high margin, F10",
       kActiveLoop,
       3,
       100000,
       kAnswerF10,
       {3},
       SynthesisResult::RestartChain,
       1},
      {"both, Enter",
       kActiveLoop,
       3,
       100,
       kAnswerEnter,
       {2, 3},
       SynthesisResult::SelectR2ThenPlot,
       0},
      {"passive never warns of LO",
       kPassiveLoop,
       10,
       100,
       kAnswerEnter,
       {},
       SynthesisResult::Done,
       0},
      {"passive high margin",
       kPassiveLoop,
       3,
       1,
       kAnswerEnter,
       {3},
       SynthesisResult::SelectR2ThenPlot,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = WantedTestLoop(c.loop_type);
    r.KA = c.KA;
    r.KO = c.KO;
    DesignFlags flags;
    std::vector<int> asked;
    const auto result = Synthesize(r, flags, [&](int code) {
      asked.push_back(code);
      return c.answer;
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(flags.last_answer, c.flag_answer);
  }
}

TEST(Synthesis, LoadedDesignIsNeitherTestedNorGivenNewMargins) {
  DesignRecord r = WantedTestLoop(kActiveLoop);
  r.KA = 3;
  r.KO = 100;
  r.gain_margin_lo = -1;
  r.gain_margin_hi = -2;
  DesignFlags flags;
  // These gains would raise both warnings in a new design. With the flag set the margin tests are
  // skipped, so the marks -1 and -2 must survive.
  flags.loaded_from_file = 1;
  const auto result = Synthesize(r, flags, [](int) -> int {
    ADD_FAILURE() << "asked for an answer";
    return kAnswerEnter;
  });
  EXPECT_EQ(result, SynthesisResult::Done);
  EXPECT_EQ(r.gain_margin_lo, -1.0f);
  EXPECT_EQ(r.gain_margin_hi, -2.0f);
}

TEST(Synthesis, FaultsRaiseTheirCodesAndKeepWhatWasStored) {
  struct Case {
    const char* name;
    void (*spoil)(DesignRecord&);
    int code;
  };
  const Case cases[] = {
      {"N = 0", [](DesignRecord& r) { r.N = 0; }, err::kDivisionByZero},
      {"W3 = 0 gives WN = 0", [](DesignRecord& r) { r.W3 = 0; }, err::kDivisionByZero},
      // 2*DF/WN < 1/K: T2 comes out negative and log(K*T2) fails.
      {"passive, negative T2",
       [](DesignRecord& r) {
         r.loop_type = kPassiveLoop;
         // K drops to about 62.5, so 1/K = 0.016 outweighs 2*DF/WN = 4.6e-05.
         r.KA = 0.001f;
       },
       err::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = WantedTestLoop(kActiveLoop);
    c.spoil(r);
    DesignFlags flags;
    EXPECT_EQ(ErrorCode([&] { Synthesize(r, flags, [](int) { return kAnswerEnter; }); }), c.code);
  }
}

TEST(Synthesis, PassiveNegativeTimeConstantFailsAtTheMarginThatMeetsIt) {
  // A weak passive loop: T2 < 0, so T1 = K/WN^2 - T2 > 0 and LO is stored;
  // HI = 20*log10(K*T2) then fails. A strongly damped loop with K below W3:
  // T2 > K/WN^2, so T1 < 0 and already LO = 20*log10(KO*T1) fails.
  struct Case {
    const char* name;
    float KA, DF;
    bool negative_T1;
  };
  const Case cases[] = {
      {"negative T2", 0.001f, 0.707f, false},
      {"negative T1", 0.5f, 5.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = WantedTestLoop(kPassiveLoop);
    r.KA = c.KA;
    r.DF = c.DF;
    // The value 123 marks a margin that has not been stored: a failing logarithm must leave it in
    // place.
    r.gain_margin_lo = 123;
    r.gain_margin_hi = 123;
    DesignFlags flags;
    SynthesizeTimeConstants(r);
    ASSERT_EQ(r.T1 < 0, c.negative_T1);
    ASSERT_EQ(r.T2 < 0, !c.negative_T1);
    if (c.negative_T1) {
      EXPECT_EQ(ErrorCode([&] { SynthesisLowMarginTest(r, flags); }), err::kIllegalFunctionCall);
      EXPECT_EQ(r.gain_margin_lo, 123.0f);
    } else {
      EXPECT_FALSE(SynthesisLowMarginTest(r, flags).has_value());
      // KO is 1 in a passive loop, so KO*T1 is just T1.
      EXPECT_EQ(r.gain_margin_lo, checked::Store(20 * std::log10(static_cast<double>(r.T1))));
      EXPECT_EQ(ErrorCode([&] { SynthesisHighMarginTest(r, flags); }), err::kIllegalFunctionCall);
    }
    EXPECT_EQ(r.gain_margin_hi, 123.0f);
  }
}

TEST(Synthesis, ZeroR2DividesByZeroWhenComputingComponents) {
  DesignRecord r = WantedTestLoop(kActiveLoop);
  SynthesizeTimeConstants(r);
  r.R2 = 0;
  r.R1 = 7;
  // C1 = T2/R2 is worked out before R1 is written, so the division fails while R1 still holds 7.
  EXPECT_EQ(ErrorCode([&] { ComputeComponents(r); }), err::kDivisionByZero);
  EXPECT_EQ(r.R1, 7.0f);
}

}  // namespace
}  // namespace morva
