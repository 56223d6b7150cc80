/*
 * Checks the labels, colours and decade choice of the Bode plot, then the sequence that produces
 * its figures. The sequence tests pass callbacks to RunBodeDrawing, one answering warnings and one
 * observing samples, and record the state of the design at each call. The order they hold it to is
 * analysis, margin warnings, an adjustment and second analysis after F10, the sweep of 481
 * samples, the pull-in test and finally the VCO noise and phase margin.
 */
#include "plots/bode_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design/analysis.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::ErrorCode;
using testing::StandardTestComponents;

// For a BW from 1 up, D is the number of digits before the decimal point: 9709.66 gives 4. A sweep
// with D = 4 runs from 10 Hz to 100 kHz, so that BW lies in its third decade, 1 to 10 kHz. The
// sign is ignored, and values below 1 or infinite give 1.
TEST(BodeDrawing, DecadeExponentPutsBWInTheThirdDecade) {
  const struct {
    float bw;
    int D;
  } cases[] = {
      {0, 1},
      {0.5f, 1},
      {9.99f, 1},
      {10, 2},
      {999.9f, 3},
      {1000, 4},
      {9999, 4},
      {9709.66f, 4},
      {10000, 5},
      {25e6f, 8},
      {-50, 2},
      {3e38f, 39},
      {std::numeric_limits<float>::infinity(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DecadeExponentOf(c.bw), c.D) << "BW " << c.bw;
}

TEST(BodeDrawing, MagnitudeLabelsFollowRangeAndOffset) {
  const struct {
    // Y0 is the pixel row of 0 dB and R the decibels from top to bottom. The seven lines are R / 6
    // dB apart and 42 rows apart from row 35, so Y0 = 161 puts 0 dB on the fourth line and, with R
    // = 120, 60 dB at the top.
    int Y0, R;
    std::vector<std::string> labels;  // top to bottom
  } cases[] = {
      {161, 120, {"  60 dBV", "  40", "  20", "   0", " -20", " -40", " -60 dBV"}},
      {35, 120, {"   0 dBV", " -20", " -40", " -60", " -80", "-100", "-120 dBV"}},
      {287, 120, {" 120 dBV", " 100", "  80", "  60", "  40", "  20", "   0 dBV"}},
      {161, 30, {"  15 dBV", "  10", "   5", "   0", "  -5", " -10", " -15 dBV"}},
      {161, 300, {" 150 dBV", " 100", "  50", "   0", " -50", "-100", "-150 dBV"}},
      {287, 300, {" 300 dBV", " 250", " 200", " 150", " 100", "  50", "   0 dBV"}},
  };
  for (const auto& c : cases) {
    for (int line = 0; line < 7; ++line) {
      EXPECT_EQ(MagnitudeLabel(line, c.Y0, c.R), c.labels[line])
          << "Y0 " << c.Y0 << " R " << c.R << " line " << line;
    }
  }
}

// Below 1 Hz the label is a decimal fraction. From there it has three places before the unit, and
// a number that needs more keeps its digits behind a % sign: exponent 12 is 1000 GHz.
TEST(BodeDrawing, DecadeLabels) {
  const struct {
    int exponent;
    const char* text;
  } cases[] = {
      {-4, ".0001 HZ"}, {-3, ".0010 HZ"}, {-1, ".1000 HZ"}, {0, "  1 HZ  "},    {1, " 10 HZ  "},
      {2, "100 HZ  "},  {3, "  1KHZ  "},  {5, "100KHZ  "},  {6, "  1MHZ  "},    {8, "100MHZ  "},
      {9, "  1GHZ  "},  {10, " 10GHZ  "}, {11, "100GHZ  "}, {12, "%1000GHZ  "},
  };
  for (const auto& c : cases) EXPECT_EQ(DecadeLabel(c.exponent), c.text) << c.exponent;
}

TEST(BodeDrawing, ConfiguredColoursStayInThePalette) {
  const struct {
    float configured;
    int colour;
  } cases[] = {
      {1, 1},
      {7, 7},
      {7.4f, 7},
      {7.5f, 8},
      {8.5f, 8},
      {15, 15},
      {15.6f, 0},
      {16, 0},
      {17, 1},
      {-1, 15},
      {-16, 0},
      {-0.4f, 0},
      {3e38f, 0},
      {-3e38f, 0},
      {std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PlotColour(c.configured), c.colour) << c.configured;
}

// What the sequence has done by the time each warning and each sample is
// seen.
struct Trace {
  std::vector<int> warnings;
  std::vector<int> samples;
  float KO_in_sweep = 0;
  float F1_in_sweep = 0;
  // Neither value of the flag, so a sweep that never ran cannot pass for one that saw it.
  int answer_in_sweep = -1;
  float vco_noise_in_sweep = 0;
};

TEST(BodeDrawing, SequenceOrderAndTheAdjustedGainInTheSweep) {
  for (const int key : {kAnswerEnter, kAnswerF10}) {
    SCOPED_TRACE(key == kAnswerF10 ? "F10" : "Enter");
    DesignRecord r = StandardTestComponents(kActiveLoop, 1);
    r.KO = 10;  // LO about -43 dB
    // A marker value: it must still be there during the sweep and be gone afterwards.
    r.vco_noise = 1234;
    DesignFlags flags;
    Trace trace;
    const DrawingOutcome outcome = RunBodeDrawing(
        r, flags, 4, 0,
        [&](int code) {
          trace.warnings.push_back(code);
          EXPECT_GT(r.F2, 0) << "the analysis comes before the warnings";
          // Only the low-margin warning gets the key under test; another warning would be answered
          // with Enter and change nothing here.
          return code == kLowMarginWarning ? key : kAnswerEnter;
        },
        [&](int sample, const FrequencyResponse&, const Markers&) {
          trace.samples.push_back(sample);
          trace.KO_in_sweep = r.KO;
          trace.F1_in_sweep = r.F1;
          trace.answer_in_sweep = flags.plot_margins_tested;
          trace.vco_noise_in_sweep = r.vco_noise;
        });
    EXPECT_EQ(outcome, DrawingOutcome::FiguresComputed);
    EXPECT_EQ(trace.warnings, std::vector<int>{kLowMarginWarning}) << "HI is 29 dB";
    // Four decades of 120 steps, with both ends included.
    ASSERT_EQ(trace.samples.size(), 481u);
    for (int i = 0; i < 481; ++i) ASSERT_EQ(trace.samples[i], i + 1);
    EXPECT_EQ(trace.answer_in_sweep, 1) << "set before the sweep";
    EXPECT_EQ(trace.vco_noise_in_sweep, 1234) << "the VCO noise follows the sweep";
    EXPECT_NE(r.vco_noise, 1234);
    EXPECT_NE(r.phase_margin, 0) << "the figures follow the sweep";
    if (key == kAnswerF10) {
      EXPECT_GT(trace.KO_in_sweep, 10);
      EXPECT_GE(LowGainMargin(r), 20);
      // The analysis ran again: the pole moved with KO before the sweep.
      EXPECT_FLOAT_EQ(trace.F1_in_sweep, static_cast<float>(1 / (r.KO * r.T1 * 2 * PI)));
    } else {
      EXPECT_EQ(trace.KO_in_sweep, 10);
    }
    // The record is not analysed with another gain once the sweep has begun.
    EXPECT_EQ(trace.F1_in_sweep, r.F1);
  }
}

TEST(BodeDrawing, WarningsFollowTheFlags) {
  const struct {
    const char* name;
    DesignFlags flags;
    std::vector<int> warnings;
  } cases[] = {
      {"fresh design", {0, 0}, {kLowMarginWarning, kHighMarginWarning}},
      {"warnings already shown", {0, kAnswerEnter, true}, {}},
      {"loaded from a file", {1, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = StandardTestComponents(kActiveLoop, 1);
    // The low KO brings the LO margin under 20 dB and the low KA below does the same for HI, so a
    // silent run is due to the flags and not to good margins.
    r.KO = 10;
    r.KA = 0.5f;
    // The drawing changes the flags, so it works on a copy of the case.
    DesignFlags flags = c.flags;
    std::vector<int> shown;
    const DrawingOutcome outcome = RunBodeDrawing(r, flags, 4, 0, [&](int code) {
      shown.push_back(code);
      return kAnswerEnter;
    });
    EXPECT_EQ(outcome, DrawingOutcome::FiguresComputed);
    EXPECT_EQ(shown, c.warnings);
    EXPECT_EQ(flags.plot_margins_tested, true);
  }
}

TEST(BodeDrawing, FailedPullInShowsWarningFourAfterTheWholeSweep) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  // This detector gain is low enough to make the pull-in test fail.
  r.KA = 0.001f;
  r.phase_margin = -1;
  DesignFlags flags;
  std::vector<int> shown;
  int samples = 0;
  const DrawingOutcome outcome = RunBodeDrawing(
      r, flags, 1, 0,
      [&](int code) {
        shown.push_back(code);
        // Margin warnings come before the first sample, the pull-in warning after the last.
        EXPECT_EQ(samples, code == kPullInWarning ? 481 : 0);
        return code == kPullInWarning ? kAnswerF10 : kAnswerEnter;
      },
      [&](int, const FrequencyResponse&, const Markers&) { ++samples; });
  EXPECT_EQ(outcome, DrawingOutcome::PullInWarning);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), kPullInWarning);
  EXPECT_EQ(flags.last_answer, kAnswerF10) << "the answer is kept";
  EXPECT_EQ(r.phase_margin, -1) << "nothing after the pull-in test";
}

TEST(BodeDrawing, FaultsInTheSweepRaiseTheirCodes) {
  // The common denominator, about w^2, is beyond 32 bits from about 3E18 Hz:
  // the decade exponent 18 sweeps into it.
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  // With the margin warnings marked as shown, the sweep is reached without a question, which is
  // why the warning callback can be null.
  DesignFlags flags{0, kAnswerEnter, true};
  int samples = 0;
  EXPECT_EQ(ErrorCode([&] {
              (void)RunBodeDrawing(
                  r, flags, 18, 0, nullptr,
                  [&](int, const FrequencyResponse&, const Markers&) { ++samples; });
            }),
            err::kOverflow);
  // The sweep starts at 1E15 Hz, where the square still fits, and reaches 3E18 Hz about 3.5
  // decades later, near sample 418. The samples before the fault have therefore been delivered.
  EXPECT_GT(samples, 0);
  EXPECT_LT(samples, 481);
}

}  // namespace
}  // namespace morva
