/*
 * Runs whole designs without a screen and checks which warnings they collect. RunOldDesign draws
 * from given components, while RunNewDesign first synthesises them and then draws, and both return
 * the warnings in the order raised. The flags passed in decide whether margins are questioned, and
 * each drawing updates them.
 */
#include "plots/design_runs.h"

#include <gtest/gtest.h>

#include <vector>

#include "design/warnings.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::StandardTestComponents;
using testing::WantedTestLoop;

TEST(DesignRuns, PlotTimeTestsFollowTheFlags) {
  struct Case {
    const char* name;
    DesignFlags flags;
    std::vector<int> warnings;
  };
  const Case cases[] = {
      {"fresh design", {0, 0}, {kLowMarginWarning, kHighMarginWarning}},
      {"warnings already shown", {0, kAnswerEnter, true}, {}},
      {"loaded from a file", {1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = StandardTestComponents(kActiveLoop, 1);
    r.KO = 10;    // LO about -43 dB
    r.KA = 0.5f;  // HI about 3.3 dB
    // A copy, because the run sets flags that the case table must keep.
    DesignFlags flags = c.flags;
    const DesignRun run = RunOldDesign(r, flags);
    EXPECT_EQ(run.warnings, c.warnings);
    EXPECT_TRUE(run.figures_computed);
    EXPECT_EQ(flags.plot_margins_tested, true) << "set after each drawing";
    EXPECT_LT(r.gain_margin_lo, 20) << "the low margins are shown as computed";
    EXPECT_LT(r.gain_margin_hi, 20);
  }
}

TEST(DesignRuns, LoadedDesignWithFailedPullInFailsInsteadOfWarning) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  r.KA = 0.001f;
  DesignFlags fresh;
  // The pull-in test follows the sweep, so its warning is the last one even if margin warnings
  // came first.
  EXPECT_EQ(RunOldDesign(r, fresh).warnings.back(), kPullInWarning);
  EXPECT_EQ(fresh.last_answer, kAnswerEnter) << "the pull-in warning was answered";

  // The same record marked as loaded: the failed pull-in now raises an error instead of a warning.
  DesignFlags loaded{1, 0};
  try {
    RunOldDesign(r, loaded);
    ADD_FAILURE() << "no failure";
  } catch (const RunError& failure) {
    EXPECT_EQ(failure.code, err::kIllegalFunctionCall);
  }
}

TEST(DesignRuns, NewDesignAnswersDecideWhetherThePlotWarnsAgain) {
  for (bool adjust : {false, true}) {
    SCOPED_TRACE(adjust ? "F10" : "Enter");
    DesignRecord r = WantedTestLoop(kActiveLoop);
    // Low enough to leave the HI margin of the synthesised loop under 20 dB.
    r.KA = 3;
    DesignFlags flags;
    const DesignRun run = RunNewDesign(r, flags, 1000, adjust);
    // Enter keeps the low margin, so the synthesis and the plot each warn once. F10 raises it to
    // at least 20 dB during the synthesis, and the plot stays silent.
    const std::vector<int> expected =
        adjust ? std::vector<int>{kHighMarginWarning}
               : std::vector<int>{kHighMarginWarning, kHighMarginWarning};
    EXPECT_EQ(run.warnings, expected);
    ASSERT_TRUE(run.synthesis.has_value());
    EXPECT_EQ(run.synthesis->gain_margin_hi >= 20, adjust);
    EXPECT_EQ(r.R2, 1000.0f);
  }
}

}  // namespace
}  // namespace morva
