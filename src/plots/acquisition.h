#pragma once

#include <optional>
#include <vector>

#include "design/design_record.h"

// The loop's acquisition simulated in the phase domain, referred to the
// detector, for the six detector kinds: from a frequency offset, a starting
// phase and a discharged filter, whether the loop locks, how long it takes
// and how many cycles it slips. The closed forms FL, FP and FT describe the
// same loops; this is the check of them.
//
// The model. theta is the phase error at the detector (rad), starting at the
// given phase. The filter starts discharged (v = 0): the VCO runs free, its
// divided frequency the reference frequency less the offset df.
//   dtheta/dt = 2*PI*df - (KV/N)*v
// The detector gives KD*g(theta), the gain after it KA times that, where g
// is the detector's average output over a reference cycle (no ripple):
//   1 sine: sin(theta); 2 triangle, 4 EX-OR: a triangle of slope 1 with
//   peaks +-PI/2; 3 sawtooth, 5 JK flip-flop: slope 1 on (-PI, PI]; 6
//   tri-state: theta - 2*PI*trunc(theta/(2*PI)), slope 1 on (-2*PI, 2*PI)
//   keeping the sign of theta, which gives it its frequency detection.
// The filter is the analysis's: active KO*(1 + s*T2)/(1 + s*KO*T1), passive
// (1 + s*T2)/(1 + s*T1). Optional limits hold v at vmin or vmax (the
// op-amp's rails, the VCO's tuning range): the filter's state stops there
// and v leaves the limit as soon as the detector's output reverses.
//
// The integration is a fourth-order Runge-Kutta method whose step keeps to
// a small part of 1/WN, of the filter's and the proportional path's time
// constants and of the beat period; it stops exactly on the jumps and
// corners of the characteristics and on the limits, so that halving the
// step leaves the lock time within 0.1 % and the slips as they are.
namespace morva {

struct AcquisitionSettings {
  double offset_hz = 0;              // df: the reference above the free-running VCO
  double phase_deg = 0;              // theta at the start
  std::optional<double> duration_s;  // by default DefaultAcquisitionDuration
  std::optional<double> vmin_v;      // the lower limit of the control voltage
  std::optional<double> vmax_v;      // the upper limit
  double step_scale = 1;             // every step times this (0.5 halves them)
  bool keep_series = true;           // the series of the run, for a plot or a table
  // Ends the run once the loop is certainly locked (within the lock-in
  // range of a lock point, the frequency error under 0.1 % of the offset for
  // good): the verdict, lock time and slips are those of the whole run, the
  // series stops there. For the limit searches.
  bool stop_when_locked = false;
  // The steps the run may take. Without it a run beyond
  // kMostAcquisitionSteps fails with error 6; with it the run ends there,
  // unfinished (AcquisitionResult::finished).
  std::optional<long long> most_steps;
};

inline constexpr long long kMostAcquisitionSteps = 100'000'000;

// The run's samples, one for each step (thinned evenly to at most
// kMostAcquisitionSamples).
struct AcquisitionSeries {
  std::vector<float> t_s;
  std::vector<float> theta_rad;
  std::vector<float> freq_error_hz;  // (2*PI*df - (KV/N)*v) / (2*PI)
  std::vector<float> v_v;
};

inline constexpr std::size_t kMostAcquisitionSamples = 16384;

struct AcquisitionResult {
  float offset_hz = 0;
  float phase_deg = 0;
  float duration_s = 0;
  // The frequency error stayed under 0.1 % of the offset for the last tenth
  // of the run.
  bool locked = false;
  // The last time the frequency error exceeded 1 % of the offset; 0 if never.
  float lock_time_s = 0;
  // The net whole cycles theta moved from its start to the lock point it
  // settles at: the cycles crossed, each bounded by the unstable point of
  // the characteristic (its jump for the sawtooth and the tri-state).
  long long slips = 0;
  // The last time theta crossed into another cycle; 0 if it never did.
  float last_slip_s = 0;
  float end_time_s = 0;  // the duration, or earlier when stopped when locked
  long long steps = 0;
  // False when the run's most_steps ran out at end_time_s: then the
  // verdict says nothing (locked is false).
  bool finished = true;
  AcquisitionSeries series;
};

// The duration of a run at `offset_hz` when none is given: ten times the
// high-gain pull-in time estimate TP*(df/FP)^2 and fifty lock-in times TL,
// at most a second. The record holds an analysed design with its figures.
double DefaultAcquisitionDuration(const DesignRecord& record, double offset_hz);

// One run. The record holds an analysed design (T1, T2, K, KO, KV, N, WN,
// the loop and detector types; FL, FP, TP, TL for the defaults). A design
// the model cannot run (no time constants or gain, a detector type outside
// 1 to 6, KV or N not positive), a duration that is not positive, or limits
// that do not hold 0 between them, raise error 5.
AcquisitionResult SimulateAcquisition(const DesignRecord& record,
                                      const AcquisitionSettings& settings);

// The limit search's budget of steps by default.
inline constexpr long long kMostLimitSteps = 20'000'000;

struct LimitSettings {
  // The duration of the pull-in search's runs; by default 1000*TP, at most
  // a second.
  std::optional<double> duration_s;
  std::optional<double> vmin_v;
  std::optional<double> vmax_v;
  double step_scale = 1;
  // The steps all the searches' runs may take together, so that the search
  // ends in a bounded time for any design (20 million steps: one to three
  // seconds on a present machine). A search its share of the budget does
  // not finish finds nothing.
  long long most_steps = kMostLimitSteps;
};

struct AcquisitionLimits {
  // The largest offset locked without a slip from phase 0.
  std::optional<float> lock_in_limit_hz;
  // The same for each of the starting phases -180, -150, ... 150 degrees.
  std::optional<float> lock_in_worst_hz;
  // The largest offset that locks within the duration from phase 0.
  std::optional<float> pull_in_limit_hz;
  float duration_s = 0;  // of the pull-in search
  long long steps = 0;   // the steps of all the runs
  // False when the budget ran out: the limits not found are empty.
  bool complete = true;
};

// The starting phases of the worst-phase search, 30 degrees apart from -180
// to 150 degrees. (Just below the unstable point any offset slips; the
// search asks for the worst of these twelve.)
inline constexpr int kWorstPhaseStepDeg = 30;

// The pull-in search's duration by default: 1000*TP, at most a second.
double DefaultPullInDuration(const DesignRecord& record);

// The three limits, each found by bisection to 0.1 % of itself, from the
// closed-form figure (FL, FP) outward, one after the other within one
// budget of steps; and each search alone, with a budget of its own. The
// searches assume that the loop locks below the limit and fails above it.
// The worst-phase search starts from `start_hz` (FL when 0) and, phase 0
// being one of its phases, looks no higher: given the limit from phase 0
// it finds no more than that. A search its budget does not finish gives
// no limit (empty).
AcquisitionLimits FindAcquisitionLimits(const DesignRecord& record, const LimitSettings& settings);
std::optional<float> LockInLimit(const DesignRecord& record, const LimitSettings& settings);
std::optional<float> WorstPhaseLockInLimit(const DesignRecord& record,
                                           const LimitSettings& settings, float start_hz = 0);
std::optional<float> PullInLimit(const DesignRecord& record, const LimitSettings& settings);

}  // namespace morva
