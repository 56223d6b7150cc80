// The acquisition simulation against outside references: the linear
// frequency-step response, Gardner's high-gain pull-in time, the classic
// pull-in range of the passive loop, step halving, and an independent model
// of the same equations written here with another state and another
// integrator.

#include "plots/acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "design/analysis.h"
#include "design/constants.h"
#include "plots/design_runs.h"
#include "plots/response_model.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

constexpr double kTwoPi = 2 * PI;

DesignRecord Analysed(DesignRecord r) {
  DesignFlags flags;
  flags.loaded_from_file = 1;
  RunOldDesign(r, flags);
  return r;
}

DesignRecord WorkedExample(float loop_type, float detector_type) {
  return Analysed(testing::StandardTestComponents(loop_type, detector_type));
}

std::string Named(const DesignRecord& r) {
  return std::string(r.loop_type == kPassiveLoop ? "passive" : "active") + " loop, detector " +
         std::to_string(static_cast<int>(r.detector_type)) + ", KO " + std::to_string(r.KO);
}

// The value of a series at time t, between its samples.
double At(const std::vector<float>& t, const std::vector<float>& v, double at) {
  const auto it = std::lower_bound(t.begin(), t.end(), static_cast<float>(at));
  if (it == t.begin()) return v.front();
  if (it == t.end()) return v.back();
  const std::size_t i = static_cast<std::size_t>(it - t.begin());
  const double u = (at - t[i - 1]) / (t[i] - t[i - 1]);
  return v[i - 1] + u * (v[i] - v[i - 1]);
}

// Small offsets keep every detector on the straight part of its
// characteristic (the sine nearly so), where the loop is the linear one
// whose phase error after a frequency step the step response screen draws:
// theta = A * (2*PI*df)/WN over ten time constants.
TEST(Acquisition, SmallOffsetsFollowTheFrequencyStepResponse) {
  for (const float KO : {10000.0f, 100000.0f, 1000000.0f}) {
    for (const float detector : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
      DesignRecord inputs = testing::StandardTestComponents(kActiveLoop, detector);
      inputs.KO = KO;
      const DesignRecord r = Analysed(inputs);
      SCOPED_TRACE(Named(r));
      // A peak phase error of about 0.03 rad.
      const double offset_hz = 0.03 * r.WN / (0.46 * kTwoPi);
      AcquisitionSettings s;
      s.offset_hz = offset_hz;
      s.duration_s = 10.0 / r.WN;
      const AcquisitionResult run = SimulateAcquisition(r, s);
      const double scale = kTwoPi * offset_hz / r.WN;
      double peak = 0;
      double worst = 0;
      for (int i = 1; i <= kSweepSamples; ++i) {
        const double want = StepResponseAt(i, r.DF).A / DEG * scale;
        const double got =
            At(run.series.t_s, run.series.theta_rad, (i - 1) / (48.0 * static_cast<double>(r.WN)));
        peak = std::max(peak, std::fabs(want));
        worst = std::max(worst, std::fabs(got - want));
      }
      EXPECT_LT(worst, 0.005 * peak) << "peak " << peak;
    }
  }
}

// A high-gain loop with the sine detector pulls in from far outside its
// lock-in range in about (2*PI*df)^2 / (2*DF*WN^3) (Gardner).
TEST(Acquisition, HighGainPullInTimeIsGardners) {
  DesignRecord slower = testing::StandardTestComponents(kActiveLoop, 1);
  slower.R2 = 2200;  // a damping factor of about 1.5
  for (const DesignRecord& r : {WorkedExample(kActiveLoop, 1), Analysed(slower)}) {
    for (const double times_fp : {5.0, 8.0}) {
      SCOPED_TRACE(Named(r) + ", " + std::to_string(times_fp) + " FP");
      const double w = kTwoPi * times_fp * r.FP;
      const double gardner = w * w / (2.0 * r.DF * std::pow(static_cast<double>(r.WN), 3));
      AcquisitionSettings s;
      s.offset_hz = times_fp * r.FP;
      s.keep_series = false;
      s.duration_s = 2 * gardner;
      const AcquisitionResult run = SimulateAcquisition(r, s);
      EXPECT_TRUE(run.locked);
      EXPECT_NEAR(run.lock_time_s, gardner, 0.03 * gardner);
    }
  }
}

// The same estimate bounds the pull-in search of a high-gain loop: within a
// second the largest offset that locks is the one whose estimate is nine
// tenths of it (the last tenth must be locked).
TEST(Acquisition, HighGainPullInLimitFollowsGardner) {
  const DesignRecord r = WorkedExample(kActiveLoop, 1);
  LimitSettings l;
  l.duration_s = 1;
  const double w3 = std::pow(static_cast<double>(r.WN), 3);
  const double gardner_hz = std::sqrt(0.9 * 2.0 * r.DF * w3 * *l.duration_s) / kTwoPi;
  EXPECT_NEAR(PullInLimit(r, l).value_or(0), gardner_hz, 0.03 * gardner_hz);
}

// The classic pull-in range is derived for the passive loop with the sine
// detector: the limit the search finds lies within 5 % of FP.
TEST(Acquisition, PassivePullInLimitIsTheClassicRange) {
  DesignRecord low_damping = testing::StandardTestComponents(kPassiveLoop, 1);
  low_damping.R2 = 680;
  for (const DesignRecord& r : {WorkedExample(kPassiveLoop, 1), Analysed(low_damping)}) {
    SCOPED_TRACE(Named(r));
    const float limit = PullInLimit(r, {}).value_or(0);
    EXPECT_NEAR(limit, r.FP, 0.05 * r.FP);
  }
}

// The worked example's passive loop locks just inside FP and not just
// outside it, and the active loop, whose integrator has the gain KO, pulls
// in from far outside FP.
TEST(Acquisition, WorkedExampleLocksWhereTheFiguresSay) {
  const DesignRecord passive = WorkedExample(kPassiveLoop, 1);
  AcquisitionSettings s;
  s.keep_series = false;
  s.duration_s = 0.2;
  s.offset_hz = 0.95 * passive.FP;
  EXPECT_TRUE(SimulateAcquisition(passive, s).locked);
  s.offset_hz = 1.05 * passive.FP;
  EXPECT_FALSE(SimulateAcquisition(passive, s).locked);

  const DesignRecord active = WorkedExample(kActiveLoop, 1);
  for (const double times_fp : {2.0, 5.0}) {
    s.offset_hz = times_fp * active.FP;
    const AcquisitionResult run = SimulateAcquisition(active, s);
    EXPECT_TRUE(run.locked) << times_fp << " FP";
    EXPECT_GT(run.slips, 0);
  }
}

// With the filter discharged, the worst of the starting phases 30 degrees
// apart (150 degrees, just short of the unstable point) locks without a
// slip up to about 0.7 FL, in both loops.
TEST(Acquisition, WorstPhaseLockInOfTheWorkedExample) {
  for (const float loop : {kActiveLoop, kPassiveLoop}) {
    const DesignRecord r = WorkedExample(loop, 1);
    SCOPED_TRACE(Named(r));
    const float worst = WorstPhaseLockInLimit(r, {}).value_or(0);
    EXPECT_GE(worst, 0.66f * r.FL);
    EXPECT_LE(worst, 0.71f * r.FL);
  }
}

// Halving every step leaves the lock time within 0.1 % and the slips as
// they are, for every detector and both loops, inside the lock-in range,
// between it and FP, and beyond FP.
TEST(Acquisition, HalvingTheStepChangesNothing) {
  for (const float loop : {kActiveLoop, kPassiveLoop}) {
    for (const float detector : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
      const DesignRecord r = WorkedExample(loop, detector);
      for (const double offset_hz : {0.5 * r.FL, 0.8 * r.FP, 1.5 * r.FP}) {
        for (const double phase : {0.0, 100.0}) {
          SCOPED_TRACE(Named(r) + ", offset " + std::to_string(offset_hz) + " Hz, phase " +
                       std::to_string(phase));
          AcquisitionSettings s;
          s.offset_hz = offset_hz;
          s.phase_deg = phase;
          s.keep_series = false;
          const AcquisitionResult whole = SimulateAcquisition(r, s);
          s.step_scale = 0.5;
          const AcquisitionResult half = SimulateAcquisition(r, s);
          EXPECT_EQ(whole.slips, half.slips);
          EXPECT_EQ(whole.locked, half.locked);
          if (whole.locked) {
            EXPECT_NEAR(whole.lock_time_s, half.lock_time_s, 1e-3 * half.lock_time_s);
          }
        }
      }
    }
  }
}

// Limits of the control voltage: generous ones change nothing; a limit
// below the voltage the offset needs keeps the loop from locking, and the
// voltage never passes it.
TEST(Acquisition, VoltageLimitsHoldTheControlVoltage) {
  for (const float detector : {1.0f, 3.0f, 6.0f}) {
    const DesignRecord r = WorkedExample(kActiveLoop, detector);
    SCOPED_TRACE(Named(r));
    AcquisitionSettings s;
    s.offset_hz = 0.8 * r.FP;
    const AcquisitionResult free = SimulateAcquisition(r, s);
    s.vmin_v = -100;
    s.vmax_v = 100;
    const AcquisitionResult wide = SimulateAcquisition(r, s);
    EXPECT_EQ(free.slips, wide.slips);
    EXPECT_FLOAT_EQ(free.lock_time_s, wide.lock_time_s);
    // The offset needs 2*PI*df/(KV/N) volts.
    const double needed_v = kTwoPi * s.offset_hz * r.N / r.KV;
    s.vmax_v = 0.5 * needed_v;
    const AcquisitionResult held = SimulateAcquisition(r, s);
    EXPECT_FALSE(held.locked);
    EXPECT_LE(*std::max_element(held.series.v_v.begin(), held.series.v_v.end()),
              static_cast<float>(*s.vmax_v) * 1.000001f);
    s.vmax_v = 1.5 * needed_v;
    EXPECT_TRUE(SimulateAcquisition(r, s).locked);
  }
}

// Designs the model cannot run fail with 5, as a bad argument does.
TEST(Acquisition, ImpossibleRunsFailWithAnIllegalFunctionCall) {
  const DesignRecord r = WorkedExample(kActiveLoop, 1);
  DesignRecord no_detector = r;
  no_detector.detector_type = 7;
  DesignRecord no_gain = r;
  no_gain.K = 0;
  AcquisitionSettings bad_duration;
  bad_duration.duration_s = 0;
  AcquisitionSettings bad_limits;
  bad_limits.vmin_v = 1;
  const std::pair<DesignRecord, AcquisitionSettings> cases[] = {
      {no_detector, {}}, {no_gain, {}}, {r, bad_duration}, {r, bad_limits}};
  for (const auto& c : cases) {
    EXPECT_EQ(testing::ErrorCode([&c] { (void)SimulateAcquisition(c.first, c.second); }), 5);
  }
}

// Started on a corner of the characteristic (the triangle's peak, the
// sawtooth's jump), a run goes on as from just beside it: once the
// triangle's run from its peak stayed on the falling side as theta fell,
// its feedback turned positive and the run never ended.
TEST(Acquisition, RunsFromACornerGoOnAsFromBesideIt) {
  for (const int detector : {2, 3, 4, 5, 6}) {
    const DesignRecord r = WorkedExample(kPassiveLoop, detector);
    for (const double corner : {90.0, -90.0, 180.0, -180.0}) {
      AcquisitionSettings on;
      on.offset_hz = 1000;
      on.phase_deg = corner;
      AcquisitionSettings beside = on;
      beside.phase_deg = corner - 1e-6 * (corner > 0 ? 1 : -1);
      const AcquisitionResult a = SimulateAcquisition(r, on);
      const AcquisitionResult b = SimulateAcquisition(r, beside);
      EXPECT_TRUE(a.locked) << detector << " " << corner;
      EXPECT_EQ(a.slips, b.slips) << detector << " " << corner;
      EXPECT_NEAR(a.lock_time_s, b.lock_time_s, 1e-2 * b.lock_time_s) << detector << " " << corner;
    }
  }
}

// The stiff loop of the fixture, analysed.
DesignRecord StiffLoop(float detector) {
  return Analysed(testing::StiffTestComponents(detector));
}

// The straight pieces of the characteristics step exactly, as far as the
// modes that still show allow: the stiff loop's run at 0.8 FP takes a few
// hundred steps where small Runge-Kutta steps took 7.9 million, and its
// figures are those of small steps (voltage limits far beyond reach keep a
// run on them).
TEST(Acquisition, StiffLoopsGoAtTheirSlowModesPaceAndAgreeWithSmallSteps) {
  for (const float detector : {2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
    const DesignRecord r = StiffLoop(detector);
    ASSERT_GT(r.DF, 50);
    for (const double times_fp : {0.3, 0.8, 2.0}) {
      for (const double phase : {0.0, 100.0}) {
        SCOPED_TRACE("detector " + std::to_string(detector) + ", " + std::to_string(times_fp) +
                     " FP, phase " + std::to_string(phase));
        AcquisitionSettings s;
        s.offset_hz = times_fp * r.FP;
        s.phase_deg = phase;
        s.keep_series = false;
        s.duration_s = 3e-4;
        const AcquisitionResult exact = SimulateAcquisition(r, s);
        s.vmin_v = -1e30;
        s.vmax_v = 1e30;
        const AcquisitionResult small = SimulateAcquisition(r, s);
        EXPECT_EQ(exact.locked, small.locked);
        EXPECT_EQ(exact.slips, small.slips);
        EXPECT_NEAR(exact.lock_time_s, small.lock_time_s, 1e-3 * small.lock_time_s);
        EXPECT_NEAR(exact.last_slip_s, small.last_slip_s, 1e-3 * small.last_slip_s);
      }
    }
    AcquisitionSettings s;
    s.offset_hz = 0.8 * r.FP;
    s.keep_series = false;
    const AcquisitionResult run = SimulateAcquisition(r, s);
    EXPECT_TRUE(run.locked) << detector;
    EXPECT_LT(run.steps, 10000) << detector;
  }
}

// At exactly FL from 90 degrees the triangle's proportional path meets the
// offset at the corner, so theta starts with no rate there and turns. It
// goes on to the piece it turns into instead of running on the wrong side
// of the corner to the step limit (which the worst-phase search of the
// stiff loop did, for seconds, before an overflow).
TEST(Acquisition, ARunTurningOnACornerGoesOnToThePieceItTurnsInto) {
  for (const float detector : {2.0f, 4.0f}) {
    const DesignRecord r = StiffLoop(detector);
    AcquisitionSettings s;
    s.offset_hz = r.FL;
    s.phase_deg = 90;
    s.keep_series = false;
    s.stop_when_locked = true;
    s.most_steps = 1'000'000;
    const AcquisitionResult run = SimulateAcquisition(r, s);
    EXPECT_TRUE(run.finished) << detector;
    EXPECT_TRUE(run.locked) << detector;
    EXPECT_EQ(run.slips, 0) << detector;
  }
}

// A run given a budget of steps ends there unfinished, with no verdict; a
// limit search keeps to its budget for any design, and a search the budget
// does not finish gives no limit rather than a figure. The worked example
// finds its limits well within the default budget, as published.
TEST(Acquisition, RunsAndTheLimitSearchKeepToTheirBudgets) {
  const DesignRecord sine = StiffLoop(1);
  AcquisitionSettings s;
  s.offset_hz = 0.8 * sine.FP;
  s.keep_series = false;
  s.most_steps = 1000;
  const AcquisitionResult cut = SimulateAcquisition(sine, s);
  EXPECT_FALSE(cut.finished);
  EXPECT_FALSE(cut.locked);
  EXPECT_LT(cut.end_time_s, cut.duration_s);
  EXPECT_LE(cut.steps, 1000 + 200);

  for (const float detector : {1.0f, 2.0f}) {
    SCOPED_TRACE(detector);
    LimitSettings l;
    l.most_steps = 1'500'000;
    const AcquisitionLimits limits = FindAcquisitionLimits(StiffLoop(detector), l);
    EXPECT_FALSE(limits.complete);
    EXPECT_FALSE(limits.pull_in_limit_hz.has_value());
    EXPECT_LE(limits.steps, l.most_steps + 1000);
    EXPECT_GT(limits.steps, l.most_steps / 2);
  }
  const AcquisitionLimits worked = FindAcquisitionLimits(WorkedExample(kActiveLoop, 1), {});
  EXPECT_TRUE(worked.complete);
  EXPECT_LT(worked.steps, kMostLimitSteps / 10);
  EXPECT_FLOAT_EQ(worked.lock_in_limit_hz.value_or(0), 14575.195f);
  EXPECT_FLOAT_EQ(worked.lock_in_worst_hz.value_or(0), 4647.267f);
  EXPECT_FLOAT_EQ(worked.pull_in_limit_hz.value_or(0), 915592.56f);
}

// A tiny offset (or none) from a starting phase away from the lock point:
// the loop plainly locks. Its bounds come from the frequency step the
// phase gives through the proportional path; 0.1 % of 1E-30 Hz alone is
// beyond any run.
TEST(Acquisition, TinyOffsetsFromAPhaseLock) {
  for (const float loop : {kActiveLoop, kPassiveLoop}) {
    for (const float detector : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
      const DesignRecord r = WorkedExample(loop, detector);
      for (const double offset_hz : {1e-30, -1e-30, 1e-9, 0.0}) {
        for (const double phase : {45.0, -100.0}) {
          SCOPED_TRACE(Named(r) + ", offset " + std::to_string(offset_hz) + " Hz, phase " +
                       std::to_string(phase));
          AcquisitionSettings s;
          s.offset_hz = offset_hz;
          s.phase_deg = phase;
          s.keep_series = false;
          const AcquisitionResult run = SimulateAcquisition(r, s);
          EXPECT_TRUE(run.locked);
          EXPECT_EQ(run.slips, 0);
          EXPECT_GT(run.lock_time_s, 0);
          EXPECT_LT(run.lock_time_s, 0.5 * run.duration_s);
        }
      }
    }
  }
}

// Offsets whose slips no 64-bit count holds overflow instead of wrapping
// the count, both directions (the tri-state detector, which pulls in from
// any offset, is not stepped a cycle at a time).
TEST(Acquisition, OffsetsBeyondCountingOverflow) {
  for (float detector = 1; detector <= 5; ++detector) {
    const DesignRecord r = WorkedExample(kActiveLoop, detector);
    for (double offset : {1e308, -1e308, -1e250}) {
      AcquisitionSettings s;
      s.offset_hz = offset;
      s.keep_series = false;
      EXPECT_EQ(testing::ErrorCode([&] { (void)SimulateAcquisition(r, s); }), 6)
          << "detector " << detector << ", offset " << offset;
    }
  }
}

// Offsets and phases beyond what a run can count (a cycle count past a
// trillion, a phase whose steps vanish in its rounding) fail with an
// overflow rather than report nonsense slips.
TEST(Acquisition, RunsBeyondTheirCountsFailWithAnOverflow) {
  const DesignRecord r = WorkedExample(kPassiveLoop, 1);
  AcquisitionSettings huge_offset;
  huge_offset.offset_hz = 1e30;
  AcquisitionSettings negative_offset;
  negative_offset.offset_hz = -1e13;
  negative_offset.duration_s = 1;
  AcquisitionSettings huge_phase;
  huge_phase.offset_hz = 1000;
  huge_phase.phase_deg = 1e30;
  for (const AcquisitionSettings& s : {huge_offset, negative_offset, huge_phase}) {
    EXPECT_EQ(testing::ErrorCode([&r, &s] { (void)SimulateAcquisition(r, s); }), 6);
  }
  AcquisitionSettings far;
  far.offset_hz = 1e11;
  far.duration_s = 1;
  const AcquisitionResult run = SimulateAcquisition(r, far);
  EXPECT_FALSE(run.locked);
  EXPECT_NEAR(static_cast<double>(run.slips), 1e11, 1e8);
}

// Far outside lock a run goes many beat cycles at a time; where the beat
// slows as the filter charges, those cycles take longer than the first one
// did, and a run near its end went past it: a lock time, a last slip and an
// end after the duration, and the slips of the time beyond counted.
TEST(Acquisition, RunsGoingCyclesAtATimeEndAtTheirDuration) {
  struct Case {
    float detector;
    float R1;
    float C1;
    float R2;
    double offset_hz;
  };
  const Case cases[] = {
      {5, 91393.0781f, 3.87368999e-07f, 1326.39917f, 63448.4203},
      {3, 47004.8164f, 4.44109872e-07f, 1513.12048f, 93681.7125},
      {4, 136946.281f, 3.43729624e-07f, 2584.88672f, 36101.4258},
      {2, 124985.914f, 1.73874483e-07f, 7004.66602f, 61102.8516},
  };
  for (const Case& c : cases) {
    DesignRecord inputs = testing::StandardTestComponents(kPassiveLoop, c.detector);
    inputs.R1 = c.R1;
    inputs.C1 = c.C1;
    inputs.R2 = c.R2;
    const DesignRecord r = Analysed(inputs);
    SCOPED_TRACE(Named(r));
    AcquisitionSettings s;
    s.offset_hz = c.offset_hz;
    s.duration_s = 1;
    s.keep_series = false;
    const AcquisitionResult run = SimulateAcquisition(r, s);
    EXPECT_FALSE(run.locked);
    EXPECT_LE(run.end_time_s, 1.0f);
    EXPECT_LE(run.lock_time_s, 1.0f);
    EXPECT_LE(run.last_slip_s, 1.0f);
    // The slips of the same run in small steps, without whole cycles at a
    // time (voltage limits far beyond reach), within 0.05 % (the envelope's
    // own error over 55 000 slips is some 20).
    s.vmin_v = -1e30;
    s.vmax_v = 1e30;
    const AcquisitionResult small = SimulateAcquisition(r, s);
    EXPECT_NEAR(static_cast<double>(run.slips), static_cast<double>(small.slips),
                5e-4 * static_cast<double>(small.slips));
  }
}

// The tri-state detector far beyond FL pulls in with its phase error some
// hundred thousand cycles out and back. Going many cycles at a time, a
// run took cycles past the principal piece, where the detector's output
// turns its sign, as like those before it: at 32 FL the lock time was
// 0.0800 s against 0.0723 s in small steps, at 64 FL 0.499 s against 0.289.
TEST(Acquisition, TheTriStatesCyclesAtATimeStopAtItsPrincipalPiece) {
  const DesignRecord r = WorkedExample(kActiveLoop, 6);
  for (const double times_fl : {32.0, 40.0}) {
    SCOPED_TRACE(times_fl);
    AcquisitionSettings s;
    s.offset_hz = times_fl * r.FL;
    s.duration_s = 1;
    s.keep_series = false;
    const AcquisitionResult run = SimulateAcquisition(r, s);
    s.vmin_v = -1e30;
    s.vmax_v = 1e30;
    const AcquisitionResult small = SimulateAcquisition(r, s);
    ASSERT_TRUE(small.locked);
    EXPECT_TRUE(run.locked);
    EXPECT_EQ(run.slips, small.slips);
    EXPECT_NEAR(run.lock_time_s, small.lock_time_s, 1e-3 * small.lock_time_s);
  }
}

// A run stopped once locked must say what the whole run says. The
// tri-state far beyond its pull-in limit turns back from hundreds of
// thousands of cycles out, its frequency error passing through zero beside
// a lock point of the piece it is on; those lie a thousandth of a radian
// above a jump, and the run stopped there as locked: the pull-in search of
// the worked active example went on doubling to 397 MHz (1800 FP).
TEST(Acquisition, ARunStoppedWhenLockedSaysWhatTheWholeRunSays) {
  const DesignRecord r = WorkedExample(kActiveLoop, 6);
  for (const double offset_hz : {7.18e6, 1.44e7, 5.74e7}) {
    SCOPED_TRACE(offset_hz);
    AcquisitionSettings s;
    s.offset_hz = offset_hz;
    s.duration_s = 0.1;
    s.keep_series = false;
    const AcquisitionResult whole = SimulateAcquisition(r, s);
    s.stop_when_locked = true;
    const AcquisitionResult stopped = SimulateAcquisition(r, s);
    EXPECT_FALSE(whole.locked);
    EXPECT_EQ(stopped.locked, whole.locked);
    EXPECT_EQ(stopped.end_time_s, whole.end_time_s);
  }
}

// Phase 0 is one of the worst-phase search's phases, so its limit is no
// higher than the limit from phase 0. The tri-state's lock without a slip
// is not one interval of offsets, and from the limit from phase 0 (2.003
// MHz for this active loop with KO 100) the worst-phase search went on
// above it to 2.072 MHz, spending most of the budget there.
TEST(Acquisition, TheWorstPhaseLimitIsNoHigherThanTheLimitFromPhaseZero) {
  DesignRecord inputs = testing::StandardTestComponents(kActiveLoop, 6);
  inputs.KO = 100;
  const DesignRecord r = Analysed(inputs);
  const float from_phase_zero = 2003171.4f;
  const std::optional<float> worst = WorstPhaseLockInLimit(r, {}, from_phase_zero);
  ASSERT_TRUE(worst.has_value());
  EXPECT_LE(*worst, from_phase_zero);
}

// --- The independent model ---------------------------------------------

// The same loop integrated with the control voltage itself as the state
// (v' from the filter's differential equation a1*v' + v = b0*u + b1*u',
// the jump of v at a jump of the detector's output taken by hand), by the
// classic Runge-Kutta method with a fixed fraction of the beat (a 200th) and
// of the loop's time constants (a 100th), and a step that meets a corner or
// a jump of the characteristic redone in a hundred small ones.
struct Independent {
  bool locked = false;
  double lock_time_s = 0;
  long long slips = 0;
};

double Characteristic(int detector, double theta) {
  switch (detector) {
    case 1:
      return std::sin(theta);
    case 2:
    case 4: {
      const double w = theta - kTwoPi * std::floor((theta + PI) / kTwoPi);  // [-PI, PI)
      if (w > PI / 2) return PI - w;
      if (w < -PI / 2) return -PI - w;
      return w;
    }
    case 3:
    case 5:
      return theta - kTwoPi * std::ceil((theta - PI) / kTwoPi);
    default:
      return theta - kTwoPi * std::trunc(theta / kTwoPi);
  }
}

double CharacteristicSlope(int detector, double theta) {
  switch (detector) {
    case 1:
      return std::cos(theta);
    case 2:
    case 4: {
      const double w = theta - kTwoPi * std::floor((theta + PI) / kTwoPi);
      return std::fabs(w) <= PI / 2 ? 1 : -1;
    }
    default:
      return 1;
  }
}

// Which straight piece theta is on (the sine has one).
long long Piece(int detector, double theta) {
  switch (detector) {
    case 1:
      return 0;
    case 2:
    case 4:
      return static_cast<long long>(std::floor(theta / PI + 0.5));
    case 3:
    case 5:
      return static_cast<long long>(std::floor(theta / kTwoPi + 0.5));
    default:
      return static_cast<long long>(std::trunc(theta / kTwoPi));
  }
}

struct IndependentState {
  double theta = 0;
  double v = 0;
};

Independent IndependentRun(const DesignRecord& r, double offset_hz, double duration_s) {
  const int detector = static_cast<int>(r.detector_type);
  const bool passive = r.loop_type == kPassiveLoop;
  const double KO = passive ? 1.0 : r.KO;
  const double a1 = KO * r.T1;  // F(s) = (b0 + b1*s)/(1 + a1*s)
  const double b0 = KO;
  const double b1 = KO * r.T2;
  const double kd = static_cast<double>(r.KA) * r.KD;
  const double kv = static_cast<double>(r.KV) / r.N;
  const double w = kTwoPi * offset_hz;
  const auto rates = [&](const IndependentState& x) {
    const double dtheta = w - kv * x.v;
    const double u = kd * Characteristic(detector, x.theta);
    const double du = kd * CharacteristicSlope(detector, x.theta) * dtheta;
    return IndependentState{dtheta, (b0 * u + b1 * du - x.v) / a1};
  };
  const auto step = [&](const IndependentState& x, double h) {
    const IndependentState k1 = rates(x);
    const IndependentState k2 = rates({x.theta + h / 2 * k1.theta, x.v + h / 2 * k1.v});
    const IndependentState k3 = rates({x.theta + h / 2 * k2.theta, x.v + h / 2 * k2.v});
    const IndependentState k4 = rates({x.theta + h * k3.theta, x.v + h * k3.v});
    IndependentState next{x.theta + h / 6 * (k1.theta + 2 * k2.theta + 2 * k3.theta + k4.theta),
                          x.v + h / 6 * (k1.v + 2 * k2.v + 2 * k3.v + k4.v)};
    // Across a jump of u the filter's zero moves v by b1/a1 times it.
    if (detector != 1 && detector != 2 && detector != 4 &&
        Piece(detector, next.theta) != Piece(detector, x.theta)) {
      const double smooth = Characteristic(detector, x.theta) + (next.theta - x.theta);
      next.v += b1 / a1 * kd * (Characteristic(detector, next.theta) - smooth);
    }
    return next;
  };
  IndependentState x;
  double t = 0;
  double last_1 = 0;
  double last_01 = 0;
  const double rate = std::max({static_cast<double>(r.WN), b1 / a1 * kd * kv, 1 / a1});
  long long steps = 0;
  while (t < duration_s) {
    if (++steps > 5'000'000) {
      ADD_FAILURE() << "the independent model needs more than 5000000 steps";
      break;
    }
    const double dtheta = w - kv * x.v;
    double h = std::min(0.01 / rate, kTwoPi / (200 * std::max(std::fabs(dtheta), 1e-9)));
    h = std::min(h, duration_s - t);
    IndependentState next = step(x, h);
    if (detector != 1 && Piece(detector, next.theta) != Piece(detector, x.theta)) {
      next = x;
      for (int i = 0; i < 100; ++i) next = step(next, h / 100);
    }
    x = next;
    t += h;
    const double error_hz = std::fabs(w - kv * x.v) / kTwoPi;
    if (error_hz > 0.01 * std::fabs(offset_hz)) last_1 = t;
    if (error_hz > 0.001 * std::fabs(offset_hz)) last_01 = t;
  }
  Independent result;
  result.locked = last_01 <= 0.9 * duration_s;
  result.lock_time_s = last_1;
  // The lock point on the principal piece: g = 2*PI*df/(K*KO).
  const double g = w / (static_cast<double>(r.K) * KO);
  const double lock = detector == 1 ? std::asin(std::clamp(g, -1.0, 1.0)) : g;
  result.slips = std::llround((x.theta - lock) / kTwoPi);
  return result;
}

// About how many steps the independent model takes.
double IndependentSteps(const DesignRecord& r, double offset_hz, double duration_s) {
  const double rate = std::max({static_cast<double>(r.WN), static_cast<double>(r.K) * r.T2 / r.T1,
                                1 / ((r.loop_type == kPassiveLoop ? 1.0 : r.KO) * r.T1)});
  return duration_s * 100 * (rate + 2 * std::fabs(offset_hz) + r.FL);
}

// A design drawn at random around the worked example: components over a
// decade each way, the gains over a factor of three, either loop, any
// detector.
DesignRecord RandomDesign(std::mt19937& rng) {
  std::uniform_real_distribution<double> decade(-1, 1);
  std::uniform_real_distribution<double> third(-0.5, 0.5);
  std::uniform_int_distribution<int> detector(1, 6);
  std::uniform_int_distribution<int> loop(0, 1);
  for (;;) {
    DesignRecord r = testing::StandardTestComponents(loop(rng) ? kPassiveLoop : kActiveLoop,
                                                     static_cast<float>(detector(rng)));
    r.R1 = static_cast<float>(r.R1 * std::pow(10, decade(rng)));
    r.C1 = static_cast<float>(r.C1 * std::pow(10, decade(rng)));
    r.R2 = static_cast<float>(r.R2 * std::pow(10, 0.5 * decade(rng)));
    r.KD = static_cast<float>(r.KD * std::pow(10, third(rng)));
    r.KO = static_cast<float>(r.KO * std::pow(10, decade(rng)));
    try {
      r = Analysed(r);
    } catch (const RunError&) {
      continue;
    }
    if (r.DF > 0.3 && r.DF < 3) return r;
  }
}

// A triangle detector's slow pull-in, whose drive is small beside the beat:
// a thousand slips where an integration error of a few parts in a hundred
// thousand a cycle shows.
TEST(Acquisition, TriangleAgreesWithAnIndependentModelOverAThousandSlips) {
  DesignRecord r = testing::StandardTestComponents(kActiveLoop, 4);
  r.KO = 81062.304688f;
  r.R1 = 38818.9922f;
  r.C1 = 3.48958935e-07f;
  r.R2 = 769.008484f;
  r.KD = 1.41449261f;
  r = Analysed(r);
  AcquisitionSettings s;
  s.offset_hz = 50874.2756;
  s.keep_series = false;
  s.duration_s = 0.05;
  const AcquisitionResult run = SimulateAcquisition(r, s);
  const Independent other = IndependentRun(r, s.offset_hz, *s.duration_s);
  ASSERT_TRUE(run.locked);
  ASSERT_TRUE(other.locked);
  EXPECT_GT(run.slips, 1000);
  EXPECT_EQ(run.slips, other.slips);
  EXPECT_NEAR(run.lock_time_s, other.lock_time_s, 0.002 * other.lock_time_s);
}

TEST(Acquisition, RunsAgreeWithAnIndependentModel) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> where(0.3, 1.6);
  for (int n = 0; n < 24;) {
    const DesignRecord r = RandomDesign(rng);
    const double offset_hz = where(rng) * (n % 2 == 0 ? r.FL : r.FP);
    // The independent model's fine steps keep to runs of a few hundred
    // thousand of them.
    const double duration_s = std::min(DefaultAcquisitionDuration(r, offset_hz), 0.05);
    if (IndependentSteps(r, offset_hz, duration_s) > 4e5) continue;
    ++n;
    std::ostringstream design;
    design.precision(9);
    design << Named(r) << ", R1 " << r.R1 << ", C1 " << r.C1 << ", R2 " << r.R2 << ", KD " << r.KD
           << ", offset " << offset_hz << " Hz";
    SCOPED_TRACE(design.str());
    AcquisitionSettings s;
    s.offset_hz = offset_hz;
    s.keep_series = false;
    s.duration_s = duration_s;
    const AcquisitionResult run = SimulateAcquisition(r, s);
    const Independent other = IndependentRun(r, offset_hz, *s.duration_s);
    EXPECT_EQ(run.locked, other.locked);
    if (run.locked && other.locked) {
      EXPECT_EQ(run.slips, other.slips);
      EXPECT_NEAR(run.lock_time_s, other.lock_time_s, 0.01 * other.lock_time_s);
    }
  }
}

// The exact steps of the straight pieces over the dampings where their
// matrix exponential changes form (complex modes, a double one at a
// damping of 1, real ones far apart) and over time scales a million apart
// (the components scaled against KV, which keeps the damping): runs of the
// detectors 2 to 6 from the lock-in range to beyond the pull-in range agree
// with the independent model.
TEST(Acquisition, ExactStepsAgreeWithAnIndependentModelOverDampingAndTimeScale) {
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int> detector(2, 6);
  std::uniform_int_distribution<int> loop(0, 1);
  std::uniform_real_distribution<double> where(0.3, 1.6);
  int n = 0;
  int compared = 0;
  for (const double damping : {0.15, 0.5, 0.999, 1.0, 1.001, 3.0, 8.0}) {
    for (const double time_scale : {1e-3, 1.0, 1e3}) {
      DesignRecord r = testing::StandardTestComponents(loop(rng) ? kPassiveLoop : kActiveLoop,
                                                       static_cast<float>(detector(rng)));
      r.C1 = static_cast<float>(r.C1 * time_scale);
      r.KV = static_cast<float>(r.KV / time_scale);
      // R2 to the damping wanted, a few times over for the passive loop's
      // term in 1/K.
      for (int i = 0; i < 6; ++i) {
        r = Analysed(r);
        r.R2 = static_cast<float>(r.R2 * damping / r.DF);
      }
      r = Analysed(r);
      const double offset_hz = where(rng) * (n % 2 == 0 ? r.FL : r.FP);
      ++n;
      std::ostringstream design;
      design.precision(9);
      design << Named(r) << ", DF " << r.DF << ", C1 " << r.C1 << ", R2 " << r.R2 << ", KV " << r.KV
             << ", offset " << offset_hz << " Hz";
      SCOPED_TRACE(design.str());
      ASSERT_NEAR(r.DF, damping, 1e-3 * damping);
      const double duration_s =
          std::min(DefaultAcquisitionDuration(r, offset_hz), 0.05 * time_scale);
      if (IndependentSteps(r, offset_hz, duration_s) > 4e5) continue;
      ++compared;
      AcquisitionSettings s;
      s.offset_hz = offset_hz;
      s.keep_series = false;
      s.duration_s = duration_s;
      const AcquisitionResult run = SimulateAcquisition(r, s);
      const Independent other = IndependentRun(r, offset_hz, duration_s);
      EXPECT_EQ(run.locked, other.locked);
      if (run.locked && other.locked) {
        EXPECT_EQ(run.slips, other.slips);
        EXPECT_NEAR(run.lock_time_s, other.lock_time_s, 0.01 * other.lock_time_s);
      }
    }
  }
  EXPECT_GE(compared, 12);
}

// The lock-in limit from phase 0 by bisection over the independent model
// matches the engine's search.
TEST(Acquisition, LockInLimitsAgreeWithAnIndependentModel) {
  std::mt19937 rng(2029);
  for (int n = 0; n < 4;) {
    const DesignRecord r = RandomDesign(rng);
    if (IndependentSteps(r, 2 * r.FL, DefaultAcquisitionDuration(r, 2 * r.FL)) > 4e5) continue;
    ++n;
    SCOPED_TRACE(Named(r));
    const float limit = LockInLimit(r, {}).value_or(0);
    const auto holds = [&](double f) {
      const Independent other = IndependentRun(r, f, DefaultAcquisitionDuration(r, f));
      return other.locked && other.slips == 0;
    };
    EXPECT_TRUE(holds(0.99 * limit));
    EXPECT_FALSE(holds(1.01 * limit));
  }
}

}  // namespace
}  // namespace morva
