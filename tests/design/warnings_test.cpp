/*
 * Checks the gain margin warnings from the test that raises them to the gain change that clears
 * them. A margin test stores its margin in the record and returns a GainWarning if the margin is
 * too small; AdjustmentFactor turns that margin into a multiplier, and F10 applies it to KO for
 * the low margin or KA for the high one. The plot tests start from component values, the synthesis
 * tests from the wanted loop. After a gain change the derived values are stale, so the analysis or
 * synthesis has to run again before the margins are tested anew.
 */
#include "design/warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "design/analysis.h"
#include "design/synthesis.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::StandardTestComponents;
using testing::WantedTestLoop;

TEST(Warnings, TextsOfTheThreeWarnings) {
  EXPECT_EQ(WarningText(kLowMarginWarning), "Gain Margin LO < 20dB");
  EXPECT_EQ(WarningText(kHighMarginWarning), "Gain Margin HI < 20dB");
  EXPECT_EQ(WarningText(kPullInWarning), "4*DF*WN*K < 2*WN^2");
}

TEST(Warnings, AdjustmentFactorBringsTheMarginToTwentyDecibels) {
  struct Case {
    float margin;
    double factor;
  };
  // The factor is 10^((20 - margin)/20): a margin of 0 dB needs 10, and -20 dB needs 10^2 = 100.
  // At 20 dB it is 1, so the gain would stay as it is.
  const Case cases[] = {
      {static_cast<float>(20 * std::log10(5.0)), 2.0},  // KO*T1 = 5: 13.98 dB
      {20, 1.0},
      {0, 10.0},
      {-20, 100.0},
      {18.776918f, 1.1512088},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AdjustmentFactor(c.margin), c.factor, c.factor * 1e-6) << "margin " << c.margin;
  }
}

// An active loop with T1 = T2 = 1E-3 s, so that KO*T1 = KO/1000.
DesignRecord ActiveWithLowProduct(float KO) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  r.R1 = 1000;
  r.C1 = 1e-6f;
  r.KO = KO;
  // T1 = R1*C1 = 1000*1e-6 is derived from the parts, so this call has to follow the changes to R1
  // and C1.
  LoopTimeConstants(r);
  return r;
}

TEST(PlotMarginWarnings, LowMarginTestIsStrictlyBelowTwentyAndActiveOnly) {
  struct Case {
    const char* name;
    float loop_type, KO;
    int loaded, answer_flag;
    bool warned;
  };
  const Case cases[] = {
      {"LO = 13.98 dB", kActiveLoop, 5000, 0, 0, true},
      {"LO = 20 dB exactly", kActiveLoop, 10000, 0, 0, false},
      {"passive loop", kPassiveLoop, 1, 0, 0, false},
      {"loaded from a file", kActiveLoop, 5000, 1, 0, false},
      {"already answered", kActiveLoop, 5000, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = ActiveWithLowProduct(c.KO);
    // The type is switched after T1 was computed, so T1 stays 1E-3 s. With KO = 1 the passive row
    // would come to -60 dB, which shows that the loop type alone holds the warning back.
    r.loop_type = c.loop_type;
    DesignFlags flags{c.loaded, c.answer_flag};
    const auto warning = PlotLowMarginTest(r, flags);
    EXPECT_EQ(warning.has_value(), c.warned);
    // KO*T1 = 10000*1E-3 = 10 must come out as exactly 20 in single precision, or the strict
    // comparison would warn at the limit.
    if (c.KO == 10000 && c.loop_type == kActiveLoop && c.loaded == 0) {
      EXPECT_EQ(r.gain_margin_lo, 20.0f);
    }
    if (warning) {
      EXPECT_EQ(warning->code, kLowMarginWarning);
      EXPECT_NEAR(AdjustmentFactor(warning->margin), 2.0, 1e-6);
    }
  }
}

TEST(PlotMarginWarnings, AnswersAreStoredAndF10AdjustsTheGain) {
  struct Case {
    const char* name;
    float KO, KA;
    int answer;
    std::vector<int> asked;
    bool adjusted;
  };
  const Case cases[] = {
      {"low margin, Enter", 5000, 10, kAnswerEnter, {2}, false},
      {"low margin, F10", 5000, 10, kAnswerF10, {2}, true},
      {"high margin, F10", 100000, 0.1f, kAnswerF10, {3}, true},
      // The high test is made whatever the low warning's answer was.
      {"both, F10", 5000, 0.1f, kAnswerF10, {2, 3}, true},
      {"both, Enter", 5000, 0.1f, kAnswerEnter, {2, 3}, false},
      {"none", 100000, 10, kAnswerF10, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = ActiveWithLowProduct(c.KO);
    // KA = 10 gives 625, or about 56 dB, and no high warning; KA = 0.1 gives 6.25, or about 16 dB,
    // and warning 3.
    r.KA = c.KA;  // K*T2 = 62.5*KA
    AnalyzeComponents(r);
    DesignFlags flags;
    std::vector<int> asked;
    const bool adjusted = PlotMarginWarnings(r, flags, [&](int code) {
      asked.push_back(code);
      return c.answer;
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(adjusted, c.adjusted);
    if (!asked.empty()) {
      EXPECT_EQ(flags.last_answer, c.answer);
    }
    if (adjusted) {
      // K and the time constants are computed again from the adjusted gains. The tests then get
      // fresh flags, because a stored F10 answer would silence the low test and hide a margin that
      // is still short.
      AnalyzeComponents(r);
      EXPECT_FALSE(PlotLowMarginTest(r, DesignFlags{}).has_value());
      EXPECT_FALSE(PlotHighMarginTest(r, DesignFlags{}).has_value());
    }
  }
}

TEST(PlotMarginWarnings, AFactorBeyondSinglePrecisionFailsOnlyWhenF10TakesIt) {
  // KO*T1 = 1E-39: LO is about -780 dB and its factor about 1E40.
  DesignRecord r = ActiveWithLowProduct(1e-36f);
  AnalyzeComponents(r);
  DesignFlags flags;
  std::vector<int> asked;
  const auto answer = [&asked](int code) {
    asked.push_back(code);
    return kAnswerEnter;
  };
  EXPECT_FALSE(PlotMarginWarnings(r, flags, answer));
  EXPECT_EQ(asked, std::vector<int>{kLowMarginWarning});
  EXPECT_EQ(r.KO, 1e-36f);
  // The factor needed is 10^((20 + 780)/20) = 1E40, while a float ends near 3.4E38. Enter never
  // needs the multiplied gain, so the overflow may surface only here. The flags are reset within
  // the call so that the earlier answer has no influence.
  try {
    (void)PlotMarginWarnings(r, flags = DesignFlags{}, [](int) { return kAnswerF10; });
    ADD_FAILURE() << "F10 took a factor beyond single precision";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, err::kOverflow);
  }

  // The synthesis makes the same test with the same warning.
  DesignRecord wanted = WantedTestLoop(kActiveLoop);
  wanted.KO = 1e-36f;
  DesignFlags synthesis_flags;
  // The callback holds a reference to this list, so codes from the plot run would otherwise mix
  // with those of the synthesis.
  asked.clear();
  EXPECT_EQ(Synthesize(wanted, synthesis_flags, answer), SynthesisResult::Done);
  EXPECT_EQ(asked, std::vector<int>{kLowMarginWarning});
  EXPECT_EQ(wanted.KO, 1e-36f);
}

TEST(GainAdjustment, DoublingTheOpAmpGainRemovesTheLowMarginWarning) {
  DesignRecord r = WantedTestLoop(kActiveLoop);
  SynthesizeTimeConstants(r);
  // This makes KO*T1 = 5, or 13.98 dB, and so asks for a factor of 2. T1 = K/WN^2 does not depend
  // on KO, so doubling KO brings the product to 10.
  r.KO = static_cast<float>(5.0 / r.T1);
  DesignFlags flags;
  const auto warning = SynthesisLowMarginTest(r, flags);
  ASSERT_TRUE(warning.has_value());
  EXPECT_NEAR(AdjustmentFactor(warning->margin), 2.0, 1e-6);
  const float before = r.KO;
  ApplyGainAdjustment(r, *warning, MarginStage::Synthesis);
  EXPECT_NEAR(r.KO / before, 2.0, 1e-6);
  SynthesizeTimeConstants(r);
  EXPECT_FALSE(SynthesisLowMarginTest(r, flags).has_value());
}

// F10 multiplies the gain by the factor. Where the 32-bit product falls a
// rounding step short of 20 dB (the active test loop with KA = 3), the gain
// is the first 32-bit value above it that reaches 20 dB; where the product
// reaches it (the passive loop, whose T2 grows with K, overshoots), the
// product stays.
TEST(GainAdjustment, AdjustedGainReachesTwentyDecibelsAndStaysNearTheProduct) {
  struct Case {
    const char* name;
    float loop_type, KA, KO;
    int code;
    MarginStage stage;
  };
  // In the passive row K*T2 = K*2*DF/WN - 1 = 8.69 - 1 = 7.69, so the factor is 10/7.69 = 1.30.
  // The adjusted gain gives 8.69*1.30 - 1 = 10.3, about 20.26 dB, which is why the product needs
  // no lift there.
  const Case cases[] = {
      {"synthesis, HI, KA = 3", kActiveLoop, 3, 100000, kHighMarginWarning, MarginStage::Synthesis},
      {"synthesis, passive HI", kPassiveLoop, 3, 1, kHighMarginWarning, MarginStage::Synthesis},
      {"synthesis, LO", kActiveLoop, 10, 137, kLowMarginWarning, MarginStage::Synthesis},
      {"analysis, HI", kActiveLoop, 3, 100000, kHighMarginWarning, MarginStage::Analysis},
      {"analysis, LO", kActiveLoop, 10, 137, kLowMarginWarning, MarginStage::Analysis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = c.stage == MarginStage::Synthesis ? WantedTestLoop(c.loop_type)
                                                       : StandardTestComponents(c.loop_type, 1);
    r.KA = c.KA;
    r.KO = c.KO;
    DesignFlags flags;
    std::optional<GainWarning> warning;
    if (c.stage == MarginStage::Synthesis) {
      SynthesizeTimeConstants(r);
      warning = c.code == kLowMarginWarning ? SynthesisLowMarginTest(r, flags)
                                            : SynthesisHighMarginTest(r, flags);
    } else {
      AnalyzeComponents(r);
      warning =
          c.code == kLowMarginWarning ? PlotLowMarginTest(r, flags) : PlotHighMarginTest(r, flags);
    }
    ASSERT_TRUE(warning.has_value());
    const float gain = AdjustedGain(r, *warning, c.stage);
    const float old_gain = c.code == kLowMarginWarning ? r.KO : r.KA;
    // Multiplying in double and rounding once gives the plain 32-bit product that the adjusted
    // gain is measured against.
    const float product =
        static_cast<float>(static_cast<double>(old_gain) * AdjustmentFactor(warning->margin));
    EXPECT_GE(RecomputedMargin(r, c.code, c.stage, gain), 20.0f);
    EXPECT_GE(gain, product);
    if (gain > product) {
      // The next float below a lifted gain must still miss 20 dB, which proves that the lift went
      // no further than needed.
      EXPECT_LT(RecomputedMargin(r, c.code, c.stage, std::nextafter(gain, 0.0f)), 20.0f);
    }
    if (c.loop_type == kPassiveLoop) {
      EXPECT_EQ(gain, product);
    }
  }
}

TEST(GainAdjustment, ActiveTestLoopWithKAOfThreeReachesTwentyDecibelsExactly) {
  DesignRecord r = WantedTestLoop(kActiveLoop);
  r.KA = 3;
  DesignFlags flags;
  SynthesizeTimeConstants(r);
  const auto warning = SynthesisHighMarginTest(r, flags);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(r.gain_margin_hi, 18.776918f);
  EXPECT_EQ(AdjustmentFactor(warning->margin), 1.1512088f);
  // The plain product, about 3.4536, lands at 19.999998 dB. Left there, the strict test would warn
  // again after F10.
  const float plain = 3 * AdjustmentFactor(warning->margin);
  ASSERT_EQ(RecomputedMargin(r, kHighMarginWarning, MarginStage::Synthesis, plain), 19.999998f);

  std::vector<int> asked;
  auto answer = [&](int code) {
    asked.push_back(code);
    return kAnswerF10;
  };
  EXPECT_EQ(Synthesize(r, flags, answer), SynthesisResult::RestartChain);
  EXPECT_GT(r.KA, plain);
  // The second run uses the adjusted KA and stores a margin of exactly 20, which passes, so the
  // list still holds the single question from the first run.
  EXPECT_EQ(Synthesize(r, flags, answer), SynthesisResult::Done);
  EXPECT_EQ(r.gain_margin_hi, 20.0f);
  EXPECT_EQ(asked, std::vector<int>{kHighMarginWarning});
}

TEST(GainAdjustment, NonPositiveGainGetsThePlainProduct) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  // A negative KO would make KO*T1 negative, which has no logarithm and so no margin to climb
  // towards. The result is simply -5*10 = -50.
  r.KO = -5;
  // A margin of 0 dB: the factor is 10.
  EXPECT_EQ(AdjustedGain(r, GainWarning{kLowMarginWarning, 0.0f}, MarginStage::Analysis), -50.0f);
}

}  // namespace
}  // namespace morva
