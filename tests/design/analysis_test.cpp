/*
 * Tests the loop analysis and the figures derived from it on a design record that the steps read
 * and write in place. AnalyzeComponents turns the parts into time constants and loop quantities,
 * and VcoNoise and ComputeFigures then build on what it stored, so the tests call it first. Where
 * a calculation stops early, fields are preset with marker values; which markers survive shows how
 * far it got. The last test holds AnalyseRow, which takes many designs at once, to the results of
 * these single calls.
 */
#include "design/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "design/constants.h"
#include "design/figures.h"
#include "design/number_format.h"
#include "design/synthesis.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::StandardTestComponents;
using testing::WantedTestLoop;

using testing::ErrorCode;

// Compares bytes rather than values, so equal NaN patterns match and 0 differs from -0. A single
// changed bit in the record makes the records differ.
bool SameRecord(const DesignRecord& a, const DesignRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A round trip: the wanted loop becomes time constants, then parts, and the analysis of those
// parts must return the damping and bandwidth first asked for. R2 is chosen by the caller and set
// before ComputeComponents. WN is compared exactly: 30530.064 / (2*PI) is a natural frequency of
// about 4859.01 Hz.
TEST(Analysis, SynthesizedComponentsGiveBackTheWantedLoop) {
  for (float loop_type : {kActiveLoop, kPassiveLoop}) {
    SCOPED_TRACE(loop_type);
    DesignRecord r = WantedTestLoop(loop_type);
    SynthesizeTimeConstants(r);
    r.R2 = 1000;
    ComputeComponents(r);
    AnalyzeComponents(r);
    EXPECT_NEAR(r.DF, 0.707, 1e-6);
    EXPECT_NEAR(r.F3, 10000, 1e-2);
    EXPECT_EQ(r.BW, r.F3);
    EXPECT_EQ(r.WN, 30530.064f);
  }
}

// The second pass starts from the record the first one left, so a step that accumulated or spoiled
// an input it reads again would show. The passive loop matters here because its first pass
// overwrites KO.
TEST(Analysis, RunningTwiceGivesTheSameRecord) {
  for (float loop_type : {kActiveLoop, kPassiveLoop}) {
    DesignRecord r = StandardTestComponents(loop_type, 5);
    DesignFlags flags;
    AnalyzeComponents(r);
    VcoNoise(r);
    ComputeFigures(r, flags);
    const DesignRecord first = r;
    AnalyzeComponents(r);
    VcoNoise(r);
    ComputeFigures(r, flags);
    EXPECT_TRUE(SameRecord(first, r)) << "loop type " << loop_type;
  }
}

// The passive T1 takes both resistors: (15000 + 1000) * 0.047E-6 = 7.52E-4 s. The check of KO
// before the analysis makes sure that the 1 found afterwards was written by it.
TEST(Analysis, PassiveLoopForcesUnitOpAmpGain) {
  DesignRecord r = StandardTestComponents(kPassiveLoop, 1);
  ASSERT_EQ(r.KO, 100000.0f);
  AnalyzeComponents(r);
  EXPECT_EQ(r.KO, 1.0f);
  EXPECT_FLOAT_EQ(r.T1, (15000.0f + 1000.0f) * 0.047e-6f);
}

TEST(Analysis, FaultsRaiseTheirCodesAndKeepWhatWasStored) {
  struct Case {
    const char* name;
    float loop_type;
    void (*spoil)(DesignRecord&);
    int code;
    bool f1_written;  // F1 comes before the failing step
  };
  const Case cases[] = {
      {"R1 = 0", kActiveLoop, [](DesignRecord& r) { r.R1 = 0; }, err::kDivisionByZero, false},
      {"C1 = 0", kActiveLoop, [](DesignRecord& r) { r.C1 = 0; }, err::kDivisionByZero, false},
      {"R2 = 0", kActiveLoop, [](DesignRecord& r) { r.R2 = 0; }, err::kDivisionByZero, true},
      {"N = 0", kActiveLoop, [](DesignRecord& r) { r.N = 0; }, err::kDivisionByZero, false},
      {"KA = 0", kActiveLoop, [](DesignRecord& r) { r.KA = 0; }, err::kDivisionByZero, true},
      {"negative K, active", kActiveLoop, [](DesignRecord& r) { r.KA = -10; },
       err::kIllegalFunctionCall, true},
      {"negative K, passive", kPassiveLoop, [](DesignRecord& r) { r.KA = -10; },
       err::kIllegalFunctionCall, true},
      // K*T1 = 0: the damping factor's 1/(K*T1) divides before its root.
      {"KA = 0, passive", kPassiveLoop, [](DesignRecord& r) { r.KA = 0; }, err::kDivisionByZero,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord r = StandardTestComponents(c.loop_type, 1);
    c.spoil(r);
    // Neither marker is a value these cases expect to be computed. F1 tells whether the fault came
    // before or after it was stored: a zero R1, C1 or N stops the analysis before F1, a zero R2 or
    // a bad KA after it. DF must be untouched in each case.
    r.F1 = -1;
    r.DF = -1;
    EXPECT_EQ(ErrorCode([&] { AnalyzeComponents(r); }), c.code);
    EXPECT_EQ(r.F1 != -1, c.f1_written);
    EXPECT_EQ(r.DF, -1.0f);
  }
}

TEST(Analysis, ActiveLoopStoresKTToo) {
  // T1 = 1E-39 s: 1/T1 + KF is beyond 32 bits although F1, KF and every
  // later figure are not; KT is formed and stored for the active loop as
  // well, so the analysis overflows there.
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  // R1*C1 is 1E-39, so 1/T1 is about 1E39, above the largest 32-bit value of about 3.4E38. Divided
  // by 2*PI it is about 1.6E38, which still fits.
  r.C1 = 1e-12f;
  r.R1 = 1e-27f;
  r.R2 = 1e4f;
  r.DF = -1;
  EXPECT_EQ(ErrorCode([&] { AnalyzeComponents(r); }), err::kOverflow);
  EXPECT_GT(r.WN, 0) << "WN comes before KT";
  EXPECT_EQ(r.DF, -1.0f) << "DF comes after KT";
}

// The analysis runs first so that a zero W3 is the only thing wrong with the record. The error
// expected is an illegal function call, not a division by zero.
TEST(Analysis, VcoNoiseNeedsABandwidth) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  AnalyzeComponents(r);
  r.W3 = 0;
  EXPECT_EQ(ErrorCode([&] { VcoNoise(r); }), err::kIllegalFunctionCall);
}

TEST(Analysis, TrackingExponentAtTheDampingBandEdges) {
  struct Case {
    float DF;
    double expected;
  };
  // Outside the band around 1 the values follow atan(y)/y with y = sqrt(|DF^2 - 1|)/DF. DF =
  // 0.70064 gives y = 1.01838 and 0.79450/1.01838 = 0.78017. This nears 1 as DF nears 1, whereas
  // inside the band the result is 0; 0.9999 lies inside and 1.0001 outside.
  const Case cases[] = {
      {1.0001f, 0.99993},
      {1.00001f, 0},
      {1.0f, 0},
      {0.99995f, 0},
      {0.9999f, 0},
      {0.9998f, 0.99987},
      {0.70064f, 0.78017},
      {0.6998f, 0.77949},
      {2.0f, 1.0 / std::sqrt(3.0) * 2.0 * std::atan(std::sqrt(3.0) / 2.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TrackingExponent(c.DF), c.expected, 1e-5) << "DF " << c.DF;
  }
}

TEST(Figures, DigitalTrackingRangeJumpsByAboutEAtTheBandEdges) {
  // FT = KL*WN*exp(K(DF))/(2*PI) for a digital detector; DF is given
  // directly so the band edges are hit exactly.
  auto tracking = [](float DF) {
    DesignRecord r = StandardTestComponents(kActiveLoop, 6);
    AnalyzeComponents(r);
    // DF is replaced after the analysis, which would otherwise store its own. An exponent of 0
    // then gives a ratio of exp(0) = 1, and one just outside the band nearly e.
    r.DF = DF;
    DesignFlags flags;
    ComputeFigures(r, flags);
    return r.FT / r.WN;  // KL = 2*PI cancels the 2*PI of FT
  };
  EXPECT_NEAR(tracking(1.0f), 1.0, 1e-6);
  EXPECT_NEAR(tracking(1.0001f), std::exp(0.99993), 1e-4);
  EXPECT_NEAR(tracking(0.9998f), std::exp(0.99987), 1e-4);
  EXPECT_NEAR(tracking(0.99995f), 1.0, 1e-6);
}

TEST(Figures, FailedPullInTestReportsTheWarningAndComputesNothingMore) {
  // A weak loop: 4*DF*WN*K < 2*WN^2.
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  // In the active loop DF = WN*T2/2, so the pull-in condition comes down to K*T2 < 1, and a small
  // KA lowers K far enough to meet it.
  r.KA = 0.001f;
  AnalyzeComponents(r);
  r.ref_suppression = 111;
  r.FL = 222;
  DesignFlags flags;
  EXPECT_TRUE(ComputeFigures(r, flags).pull_in_warning);
  EXPECT_EQ(r.ref_suppression, 111.0f);
  EXPECT_EQ(r.FL, 222.0f);

  // A loaded design skips the pull-in test, so the same weak loop carries on past the reference
  // suppression and fails at the pull-in range.
  flags.loaded_from_file = 1;
  EXPECT_EQ(ErrorCode([&] { ComputeFigures(r, flags); }), err::kIllegalFunctionCall);
  EXPECT_NE(r.ref_suppression, 111.0f) << "figures before the pull-in range are stored";
}

TEST(Figures, LoadedDesignWithNegativeT2FailsAtTheHighMargin) {
  // R2 < 0 makes K*T2 negative; a loaded design skips the pull-in test and
  // reaches log10(K*T2) after storing the low margin.
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  r.R2 = -1000;
  AnalyzeComponents(r);
  // Only the low margin may lose its marker. The high margin and FL keep theirs, which fixes the
  // order in which the three are stored.
  r.gain_margin_lo = 111;
  r.gain_margin_hi = 222;
  r.FL = 333;
  const DesignFlags loaded{1, 0};
  EXPECT_EQ(ErrorCode([&] { ComputeFigures(r, loaded); }), err::kIllegalFunctionCall);
  EXPECT_NEAR(r.gain_margin_lo, 36.964, 1e-3);
  EXPECT_EQ(r.gain_margin_hi, 222.0f);
  EXPECT_EQ(r.FL, 333.0f);
}

// 2.5 shows that a number between two detectors matches neither. The five markers add up to 15 if
// none is rewritten, while the phase margin, which needs no detector, is still computed.
TEST(Figures, DetectorOutsideTheSixKeepsTheFormerDetectorFigures) {
  for (float detector : {0.0f, 7.0f, 2.5f}) {
    DesignRecord r = StandardTestComponents(kActiveLoop, detector);
    AnalyzeComponents(r);
    r.FL = 1;
    r.TL = 2;
    r.FT = 3;
    r.FP = 4;
    r.TP = 5;
    DesignFlags flags;
    EXPECT_FALSE(ComputeFigures(r, flags).pull_in_warning);
    EXPECT_EQ(r.FL + r.TL + r.FT + r.FP + r.TP, 15.0f) << "detector " << detector;
    EXPECT_NEAR(r.phase_margin, 65.146, 1e-3);
  }
}

// The low margin is set to 0, replacing the 99, so a value from an earlier active design cannot
// linger.
TEST(Figures, PassiveLoopHasNoLowMargin) {
  DesignRecord r = StandardTestComponents(kPassiveLoop, 5);
  AnalyzeComponents(r);
  r.gain_margin_lo = 99;
  DesignFlags flags;
  ComputeFigures(r, flags);
  EXPECT_EQ(r.gain_margin_lo, 0.0f);
}

// KL is held in 32 bits like every design quantity; in 64 bits it would
// move the last printed digit of these figures (FL = 41678.460, FP =
// 68676.610, FT = 30414.190).
TEST(Figures, DetectorGainIsA32BitValue) {
  EXPECT_EQ(DetectorGain(1), 1.0f);
  EXPECT_EQ(DetectorGain(2), static_cast<float>(PI / 2));
  EXPECT_EQ(DetectorGain(4), static_cast<float>(PI / 2));
  EXPECT_EQ(DetectorGain(3), static_cast<float>(PI));
  EXPECT_EQ(DetectorGain(5), static_cast<float>(PI));
  EXPECT_EQ(DetectorGain(6), static_cast<float>(2 * PI));
  // Each R1 makes the rounding of KL visible. The fields show seven significant digits and a
  // filling zero, so one step in the last digit appears as 0.010.
  const struct {
    float detector;
    float R1;
    float DesignRecord::*figure;
    const char* name;
    const char* shown;
  } cases[] = {
      {6, 15000, &DesignRecord::FL, "FL", "41678.470"},
      {2, 10006, &DesignRecord::FP, "FP", "68676.620"},
      {2, 10029, &DesignRecord::FT, "FT", "30414.200"},
  };
  for (const auto& c : cases) {
    DesignRecord r = StandardTestComponents(kActiveLoop, c.detector);
    r.R1 = c.R1;
    AnalyzeComponents(r);
    DesignFlags flags;
    ComputeFigures(r, flags);
    EXPECT_EQ(SingleField(r.*c.figure, 5, 3), c.shown)
        << c.name << " of detector " << c.detector << ", R1 = " << c.R1;
  }
}

TEST(Figures, ZeroReferenceFrequencyDividesByZero) {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  r.FR = 0;
  // Called outside ErrorCode: the analysis itself must get through with FR = 0, and the division
  // by zero has to come from ComputeFigures.
  AnalyzeComponents(r);
  DesignFlags flags;
  EXPECT_EQ(ErrorCode([&] { ComputeFigures(r, flags); }), err::kDivisionByZero);
}

// A row asked for every figure gives each design it does not doubt the
// very values the analysis of that design alone stores, and doubts every
// design whose analysis fails: loops far and near the worked example, both
// loop types, every detector.
TEST(Rows, EveryFigureOfARowIsTheSingleAnalysis) {
  // Each part is scaled by 10^x with x between -2 and 2, so an R1 of 15000 ranges from 150 to 1.5
  // million ohms. The fixed seed repeats the generator's sequence.
  std::mt19937_64 source(31);
  std::uniform_real_distribution<double> decades(-2, 2);
  std::vector<RowFigure> wanted;
  for (const FigureInfo& f : FigureCatalogue()) {
    if (RowComputes(f.id)) wanted.push_back({f.id, nullptr});
  }
  ASSERT_EQ(wanted.size(), FigureCatalogue().size() - 9) << "every figure but the nine inputs";
  constexpr std::size_t kCount = 300;
  for (float loop_type : {kActiveLoop, kPassiveLoop}) {
    for (float detector = 1; detector <= 6; ++detector) {
      const DesignRecord common = StandardTestComponents(loop_type, detector);
      std::vector<float> parts[5];
      for (std::vector<float>& part : parts) part.resize(kCount);
      for (std::size_t i = 0; i < kCount; ++i) {
        // The order R1, C1, R2, KV, KD is shared by this array, the pointers given to AnalyseRow
        // and the single designs below; all three must change together.
        const float nominal[] = {common.R1, common.C1, common.R2, common.KV, common.KD};
        for (std::size_t p = 0; p < 5; ++p) {
          parts[p][i] = static_cast<float>(nominal[p] * std::pow(10.0, decades(source)));
        }
        if (i % 37 == 0) parts[1][i] = 0;  // divides by zero
      }
      std::vector<std::vector<float>> out(wanted.size(), std::vector<float>(kCount));
      // The buffers live for one detector only, so the output pointers, null at first, are set
      // again on each pass.
      for (std::size_t f = 0; f < wanted.size(); ++f) wanted[f].out = out[f].data();
      std::vector<unsigned char> doubtful(kCount);
      AnalyseRow(
          common, kCount,
          {parts[0].data(), parts[1].data(), parts[2].data(), parts[3].data(), parts[4].data()},
          wanted, doubtful.data());
      int trusted = 0;
      for (std::size_t i = 0; i < kCount; ++i) {
        DesignRecord r = common;
        r.R1 = parts[0][i];
        r.C1 = parts[1][i];
        r.R2 = parts[2][i];
        r.KV = parts[3][i];
        r.KD = parts[4][i];
        const DesignFlags flags;
        bool pull_in_warning = false;
        const int code = ErrorCode([&] {
          AnalyzeComponents(r);
          VcoNoise(r);
          pull_in_warning = ComputeFigures(r, flags).pull_in_warning;
        });
        // The rule runs one way: a design that fails alone must be doubted, but a doubted design
        // may succeed alone, and its row values are then not compared.
        if (code != 0 || pull_in_warning) {
          EXPECT_EQ(doubtful[i], 1) << "design " << i << " fails alone";
          continue;
        }
        if (doubtful[i] != 0) continue;
        ++trusted;
        for (std::size_t f = 0; f < wanted.size(); ++f) {
          const float alone = r.*FigureEntry(wanted[f].id).member;
          EXPECT_EQ(std::memcmp(&out[f][i], &alone, sizeof alone), 0)
              << FigureEntry(wanted[f].id).name << " of design " << i << ": " << out[f][i]
              << " in the row, " << alone << " alone";
        }
      }
      // Without this floor a row that doubted every design would pass with nothing compared.
      EXPECT_GT(trusted, 100);
    }
  }
}

}  // namespace
}  // namespace morva
