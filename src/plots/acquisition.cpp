#include "plots/acquisition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "platform/run_error.h"

namespace morva {

namespace {

constexpr double kTwoPi = 2 * PI;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Steps a time constant and steps a beat period.
constexpr double kStepsPerTimeConstant = 24;
constexpr double kStepsPerCycle = 32;
// Beyond these the beat cycles of a run and its starting phase outgrow the
// counts and the precision the integration keeps.
constexpr double kMostCycles = 1e12;
constexpr double kMostPhaseDeg = 1e6;

bool RunFits(double offset_hz, double phase_deg, double duration_s) {
  return std::fabs(offset_hz) * duration_s <= kMostCycles && std::fabs(phase_deg) <= kMostPhaseDeg;
}

enum class Shape { Sine, Triangle, Sawtooth, TriState };
enum class Mode { Free, High, Low };

struct State {
  double theta = 0;
  double y = 0;
};

// On a straight piece of the characteristic (every detector but the sine)
// and with no voltage limits the loop is linear, with g = sigma*(theta -
// theta0) and sigma the slope (+1 or -1): the deviation d = (theta, y) -
// (theta*, y*) from the piece's fixed point moves as exp(A*t)*d with
//   A = [[-sigma*Kp, -1], [sigma*c/tau, -1/tau]].
// A step along it is exact for any length, which is what a stiff loop
// wants: once its fast mode has died away the run goes at the pace of the
// slow one instead of a small part of the fastest time constant.
struct Straight {
  double sigma = 1;
  double a11 = 0;   // -sigma*Kp
  double a21 = 0;   // sigma*c/tau
  double a22 = 0;   // -1/tau
  double m = 0;     // half the trace
  double D = 0;     // the determinant, sigma*K*KO/tau
  double disc = 0;  // m*m - D: real eigenvalues above 0
  double la = 0;    // the real eigenvalues, |la| >= |lb|
  double lb = 0;
  double q = 0;  // sqrt(|disc|)
};

Straight StraightOf(double sigma, double Kp, double c, double tau) {
  Straight p;
  p.sigma = sigma;
  p.a11 = -sigma * Kp;
  p.a21 = sigma * c / tau;
  p.a22 = -1 / tau;
  p.m = 0.5 * (p.a11 + p.a22);
  p.D = p.a11 * p.a22 + p.a21;
  // m*m - D written without its cancellation between m*m and a11*a22.
  const double half = 0.5 * (p.a11 - p.a22);
  p.disc = half * half - p.a21;
  p.q = std::sqrt(std::fabs(p.disc));
  if (p.disc > 0) {
    p.la = p.m + std::copysign(p.q, p.m);
    p.lb = p.la != 0 ? p.D / p.la : 0.0;
  }
  return p;
}

// exp(A*h) = p*I + r*A.
struct Exponential {
  double p = 1;
  double r = 0;
};

Exponential ExponentialOf(const Straight& s, double h) {
  if (s.disc > 0 && s.q * h > 0.5) {
    // Far apart: the two exponentials, each without overflow where the
    // modes decay.
    const double ea = std::exp(s.la * h);
    const double eb = std::exp(s.lb * h);
    const double span = s.la - s.lb;
    return {(s.la * eb - s.lb * ea) / span, (ea - eb) / span};
  }
  const double em = std::exp(s.m * h);
  double cosine = 1;
  double sinc = h;  // sinh(q*h)/q, or sin(q*h)/q
  if (s.q * h > 0) {
    if (s.disc > 0) {
      cosine = std::cosh(s.q * h);
      sinc = std::sinh(s.q * h) / s.q;
    } else {
      cosine = std::cos(s.q * h);
      sinc = std::sin(s.q * h) / s.q;
    }
  }
  return {em * (cosine - s.m * sinc), em * sinc};
}

// The loop in the units the integration works in: the filter's state y is
// the part of the VCO's angular frequency that the filter's capacitor holds,
// (KV/N) times its voltage, so that
//   dtheta/dt = W - Kp*g(theta) - y,  dy/dt = (c*g(theta) - y)/tau
// with W = 2*PI*df, Kp = K*T2/T1 the proportional path, tau = KO*T1 the
// filter's pole and c = K*KO*(1 - T2/tau).
struct Loop {
  Shape shape = Shape::Sine;
  double KL = 1;  // the peak of g
  double Kp = 0;
  double c = 0;
  double tau = 0;
  double gain = 0;  // KV/N, rad/s per volt
  double WN = 0;
  double W = 0;
  bool has_low = false;
  bool has_high = false;
  double low = 0;  // the limits as (KV/N)*v
  double high = 0;
  // Straight pieces and no limits: each step exact (see Straight).
  bool straight = false;
  Straight rising;   // the pieces of slope +1
  Straight falling;  // and -1
};

Shape ShapeOf(float detector_type) {
  switch (static_cast<int>(detector_type)) {
    case 1:
      return Shape::Sine;
    case 2:
    case 4:
      return Shape::Triangle;
    case 3:
    case 5:
      return Shape::Sawtooth;
    default:
      return Shape::TriState;
  }
}

// The piece of the characteristic that theta lies on: g is smooth on each,
// and the integration stops where one ends.
long long SegmentOf(Shape shape, double theta) {
  switch (shape) {
    case Shape::Sine:
      return 0;
    case Shape::Triangle:
      return static_cast<long long>(std::floor((theta + PI / 2) / PI));
    case Shape::Sawtooth:
      return static_cast<long long>(std::ceil((theta - PI) / kTwoPi));
    case Shape::TriState:
      return static_cast<long long>(std::trunc(theta / kTwoPi));
  }
  return 0;
}

double LowEnd(Shape shape, long long s) {
  switch (shape) {
    case Shape::Sine:
      return -kInfinity;
    case Shape::Triangle:
      return s * PI - PI / 2;
    case Shape::Sawtooth:
      return s * kTwoPi - PI;
    case Shape::TriState:
      return s > 0 ? s * kTwoPi : (s - 1) * kTwoPi;
  }
  return -kInfinity;
}

double HighEnd(Shape shape, long long s) {
  switch (shape) {
    case Shape::Sine:
      return kInfinity;
    case Shape::Triangle:
      return s * PI + PI / 2;
    case Shape::Sawtooth:
      return s * kTwoPi + PI;
    case Shape::TriState:
      return s >= 0 ? (s + 1) * kTwoPi : s * kTwoPi;
  }
  return kInfinity;
}

double G(Shape shape, long long s, double theta) {
  switch (shape) {
    case Shape::Sine:
      return std::sin(theta);
    case Shape::Triangle:
      return (s % 2 == 0 ? 1.0 : -1.0) * (theta - s * PI);
    case Shape::Sawtooth:
    case Shape::TriState:
      return theta - s * kTwoPi;
  }
  return 0;
}

double Slope(Shape shape, long long s, double theta) {
  switch (shape) {
    case Shape::Sine:
      return std::cos(theta);
    case Shape::Triangle:
      return s % 2 == 0 ? 1.0 : -1.0;
    case Shape::Sawtooth:
    case Shape::TriState:
      return 1;
  }
  return 0;
}

// Where the loop steers: (KV/N)*v, held inside the limits.
double Steering(const Loop& loop, Mode mode, double g, double y) {
  if (mode == Mode::High) return loop.high;
  if (mode == Mode::Low) return loop.low;
  double w = loop.Kp * g + y;
  if (loop.has_high) w = std::min(w, loop.high);
  if (loop.has_low) w = std::max(w, loop.low);
  return w;
}

struct Rates {
  double theta = 0;
  double y = 0;
};

Rates RatesAt(const Loop& loop, Mode mode, long long s, const State& x) {
  const double g = G(loop.shape, s, x.theta);
  const double y_rate = mode == Mode::Free ? (loop.c * g - x.y) / loop.tau : 0.0;
  return {loop.W - Steering(loop, mode, g, x.y), y_rate};
}

State Rk4(const Loop& loop, Mode mode, long long s, const State& x, double h) {
  const Rates k1 = RatesAt(loop, mode, s, x);
  const Rates k2 = RatesAt(loop, mode, s, {x.theta + 0.5 * h * k1.theta, x.y + 0.5 * h * k1.y});
  const Rates k3 = RatesAt(loop, mode, s, {x.theta + 0.5 * h * k2.theta, x.y + 0.5 * h * k2.y});
  const Rates k4 = RatesAt(loop, mode, s, {x.theta + h * k3.theta, x.y + h * k3.y});
  return {x.theta + h / 6 * (k1.theta + 2 * k2.theta + 2 * k3.theta + k4.theta),
          x.y + h / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y)};
}

// The straight of piece s: the falling one for the odd pieces of the
// triangle, the rising one otherwise.
const Straight& StraightOfPiece(const Loop& loop, long long s) {
  return loop.shape == Shape::Triangle && s % 2 != 0 ? loop.falling : loop.rising;
}

// The deviation of x from the fixed point of its straight piece.
State Deviation(const Loop& loop, const Straight& p, long long s, const State& x) {
  const double g_fixed = loop.W / (loop.Kp + loop.c);
  return {p.sigma * (G(loop.shape, s, x.theta) - g_fixed), x.y - loop.c * g_fixed};
}

// A step of length h: exact on a straight piece in free running, a
// fourth-order Runge-Kutta step otherwise.
State Advance(const Loop& loop, Mode mode, long long s, const State& x, double h) {
  if (!loop.straight || mode != Mode::Free) return Rk4(loop, mode, s, x, h);
  const Straight& p = StraightOfPiece(loop, s);
  const State d = Deviation(loop, p, s, x);
  const Exponential e = ExponentialOf(p, h);
  const double ad_theta = p.a11 * d.theta - d.y;
  const double ad_y = p.a21 * d.theta + p.a22 * d.y;
  const double theta = e.p * d.theta + e.r * ad_theta;
  const double y = e.p * d.y + e.r * ad_y;
  return {x.theta + (theta - d.theta), x.y + (y - d.y)};
}

// The longest exact step on a straight piece that still gives the watches,
// the events and the series a small part of each time constant that
// matters: that of every mode whose part of theta or of its rate is still
// above `least_theta` or `least_rate`, and always that of a growing one.
double StraightStepLimit(const Loop& loop, long long s, const State& x, double steps_per_constant,
                         double least_theta, double least_rate) {
  const Straight& p = StraightOfPiece(loop, s);
  const State d = Deviation(loop, p, s, x);
  const auto matters = [&](double rate, double part) {
    return rate > 0 || std::fabs(part) > least_theta || std::fabs(rate * part) > least_rate;
  };
  if (!(p.disc > 0)) {
    // A pair of complex modes, or one double one: one pace, sqrt(D).
    const double rate = std::sqrt(std::fabs(p.D));
    const double theta_rate = p.a11 * d.theta - d.y;
    if (p.m > 0 || std::fabs(d.theta) > least_theta || std::fabs(theta_rate) > least_rate) {
      return 1 / (steps_per_constant * rate);
    }
    return kInfinity;
  }
  // d = alpha*(-1, la - a11) + beta*(-1, lb - a11): the modes' parts of
  // theta are -alpha and -beta. (Close eigenvalues make both large, so
  // that both count.)
  const double alpha = (d.y + (p.lb - p.a11) * d.theta) / (p.la - p.lb);
  const double beta = -d.theta - alpha;
  double limit = kInfinity;
  if (matters(p.la, -alpha)) limit = std::min(limit, 1 / (steps_per_constant * std::fabs(p.la)));
  if (matters(p.lb, -beta)) limit = std::min(limit, 1 / (steps_per_constant * std::fabs(p.lb)));
  return limit;
}

// The rate of change of dtheta/dt, for the cubic between two samples.
double ThetaAcceleration(const Loop& loop, Mode mode, long long s, const State& x) {
  const Rates r = RatesAt(loop, mode, s, x);
  const double g = G(loop.shape, s, x.theta);
  const double w = loop.Kp * g + x.y;
  if (mode != Mode::Free) return 0;
  if ((loop.has_high && w > loop.high) || (loop.has_low && w < loop.low)) return 0;
  return -loop.Kp * Slope(loop.shape, s, x.theta) * r.theta - r.y;
}

// A sample of a smooth quantity and its rate.
struct Sample {
  double t = 0;
  double value = 0;
  double rate = 0;
};

// The cubic through two samples with their rates, at time t.
double Hermite(const Sample& a, const Sample& b, double t) {
  const double h = b.t - a.t;
  const double u = (t - a.t) / h;
  const double u2 = u * u;
  const double u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * h * a.rate +
         (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * h * b.rate;
}

// The time between two samples where `above` turns false for good, by
// bisection on the cubic; `above` holds at a and not at b.
template <typename Above>
double LastAbove(const Sample& a, const Sample& b, Above above) {
  if (!(b.t > a.t)) return b.t;
  double lo = a.t;
  double hi = b.t;
  for (int i = 0; i < 48 && hi - lo > 0; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (above(Hermite(a, b, mid))) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The last time |frequency error| exceeded a bound.
class ThresholdWatch {
 public:
  explicit ThresholdWatch(double bound) : bound_(bound) {}
  void See(const Sample& s) {
    const bool above = std::fabs(s.value) > bound_;
    if (above) {
      last_above_ = s.t;
    } else if (has_previous_ && previous_above_) {
      const double bound = bound_;
      last_above_ = LastAbove(previous_, s, [bound](double v) { return std::fabs(v) > bound; });
    }
    previous_ = s;
    previous_above_ = above;
    has_previous_ = true;
  }
  double LastTimeAbove() const { return last_above_; }
  bool AboveNow() const { return previous_above_; }

 private:
  double bound_;
  double last_above_ = 0;
  Sample previous_;
  bool previous_above_ = false;
  bool has_previous_ = false;
};

// Evenly thinned samples: every step until the series is full, then every
// second one of those, and so on.
class SeriesKeeper {
 public:
  explicit SeriesKeeper(AcquisitionSeries* series) : series_(series) {}
  void Add(double t, double theta, double freq_error_hz, double v, bool last) {
    if (!series_) return;
    if (!last && count_++ % stride_ != 0) return;
    series_->t_s.push_back(static_cast<float>(t));
    series_->theta_rad.push_back(static_cast<float>(theta));
    series_->freq_error_hz.push_back(static_cast<float>(freq_error_hz));
    series_->v_v.push_back(static_cast<float>(v));
    if (series_->t_s.size() >= kMostAcquisitionSamples) Thin();
  }

 private:
  void Thin() {
    for (std::vector<float>* column :
         {&series_->t_s, &series_->theta_rad, &series_->freq_error_hz, &series_->v_v}) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < column->size(); i += 2) (*column)[kept++] = (*column)[i];
      column->resize(kept);
    }
    stride_ *= 2;
  }

  AcquisitionSeries* series_;
  long long stride_ = 1;
  long long count_ = 0;
};

Loop LoopOf(const DesignRecord& r, double offset_hz, const AcquisitionSettings& settings) {
  if (!KnownDetector(r.detector_type)) Fail(err::kIllegalFunctionCall);
  const bool passive = r.loop_type == kPassiveLoop;
  const double KO = passive ? 1.0 : static_cast<double>(r.KO);
  const double T1 = r.T1;
  const double T2 = r.T2;
  const double K = r.K;
  const double gain = checked::Div(static_cast<double>(r.KV), static_cast<double>(r.N));
  if (!(T1 > 0) || !(T2 >= 0) || !(K > 0) || !(KO > 0) || !(gain > 0) ||
      !std::isfinite(T1 * T2 * K * KO * gain)) {
    Fail(err::kIllegalFunctionCall);
  }
  Loop loop;
  loop.shape = ShapeOf(r.detector_type);
  loop.KL = DetectorGain(r.detector_type);
  loop.tau = KO * T1;
  loop.Kp = K * T2 / T1;
  loop.c = K * KO * (1 - T2 / loop.tau);
  loop.gain = gain;
  loop.WN = std::sqrt(K / T1);
  loop.W = kTwoPi * offset_hz;
  loop.rising = StraightOf(1, loop.Kp, loop.c, loop.tau);
  loop.falling = StraightOf(-1, loop.Kp, loop.c, loop.tau);
  if (settings.vmin_v) {
    loop.has_low = true;
    loop.low = *settings.vmin_v * gain;
  }
  if (settings.vmax_v) {
    loop.has_high = true;
    loop.high = *settings.vmax_v * gain;
  }
  loop.straight = loop.shape != Shape::Sine && !loop.has_low && !loop.has_high;
  // The discharged filter's 0 V must lie within the limits.
  if ((loop.has_low && !(loop.low <= 0)) || (loop.has_high && !(loop.high >= 0)) ||
      !std::isfinite(loop.low) || !std::isfinite(loop.high)) {
    Fail(err::kIllegalFunctionCall);
  }
  return loop;
}

// The lock point on the principal piece of the characteristic: where g
// equals the offset over the DC gain K*KO.
double PrincipalLockPoint(const Loop& loop) {
  const double g = loop.W / (loop.Kp + loop.c);
  switch (loop.shape) {
    case Shape::Sine:
      return std::asin(std::clamp(g, -1.0, 1.0));
    case Shape::Triangle:
      return std::clamp(g, -PI / 2, PI / 2);
    case Shape::Sawtooth:
      return std::clamp(g, -PI, PI);
    case Shape::TriState:
      return std::clamp(g, -kTwoPi, kTwoPi);
  }
  return 0;
}

// Which cycle theta is in: cycles end at the characteristic's unstable
// point above the lock point (its jump for the sawtooth and the tri-state).
class CycleCount {
 public:
  CycleCount(const Loop& loop, double lock_point)
      : shape_(loop.shape), unstable_(PI - lock_point) {}
  long long CycleOf(long long segment, double theta) const {
    if (shape_ == Shape::Sawtooth || shape_ == Shape::TriState) return segment;
    return static_cast<long long>(std::ceil((theta - unstable_) / kTwoPi));
  }
  // Where the cycle `k` ends and the next begins.
  double BoundaryAbove(long long k) const { return unstable_ + kTwoPi * static_cast<double>(k); }
  bool BoundaryIsAJump() const { return shape_ == Shape::Sawtooth || shape_ == Shape::TriState; }

 private:
  Shape shape_;
  double unstable_;
};

// The events that end a step early: theta leaving its piece of the
// characteristic, and the control voltage reaching or leaving a limit.
enum class Event { None, PieceAbove, PieceBelow, ReachHigh, ReachLow, LeaveLimit };

struct EventCheck {
  Event event = Event::None;
  double value = 0;  // negative before the event, zero or above at it
};

// The event functions of the present piece and mode at state x.
template <typename Each>
void ForEachEvent(const Loop& loop, Mode mode, long long s, const State& x, Each each) {
  const double hi = HighEnd(loop.shape, s);
  const double lo = LowEnd(loop.shape, s);
  if (std::isfinite(hi)) each(EventCheck{Event::PieceAbove, x.theta - hi});
  if (std::isfinite(lo)) each(EventCheck{Event::PieceBelow, lo - x.theta});
  const double g = G(loop.shape, s, x.theta);
  if (mode == Mode::Free) {
    const double w = loop.Kp * g + x.y;
    // Held where the detector drives the voltage past a limit.
    if (loop.has_high) {
      const double past = w - loop.high;
      each(EventCheck{Event::ReachHigh, past < 0 ? past : g});
    }
    if (loop.has_low) {
      const double past = loop.low - w;
      each(EventCheck{Event::ReachLow, past < 0 ? past : -g});
    }
  } else if (mode == Mode::High) {
    each(EventCheck{Event::LeaveLimit, -g});
  } else {
    each(EventCheck{Event::LeaveLimit, g});
  }
}

double EventValue(const Loop& loop, Mode mode, long long s, const State& x, Event which) {
  double value = 0;
  ForEachEvent(loop, mode, s, x, [&](const EventCheck& e) {
    if (e.event == which) value = e.value;
  });
  return value;
}

// The shortest part of the step from x after which the event has come,
// by the Illinois method on the Runge-Kutta step's length.
double EventStep(const Loop& loop, Mode mode, long long s, const State& x, double h, Event which,
                 double value_at_start, double value_at_end) {
  double a = 0;
  double fa = value_at_start;
  double b = h;
  double fb = value_at_end;
  int side = 0;
  for (int i = 0; i < 60 && b - a > 1e-15 * h; ++i) {
    const double m = (a * fb - b * fa) / (fb - fa);
    const double mid = (m > a && m < b) ? m : 0.5 * (a + b);
    const double fm = EventValue(loop, mode, s, Advance(loop, mode, s, x, mid), which);
    if (fm >= 0) {
      b = mid;
      fb = fm;
      if (side == 1) fa *= 0.5;
      side = 1;
    } else {
      a = mid;
      fa = fm;
      if (side == -1) fb *= 0.5;
      side = -1;
    }
    if (fm == 0) break;
  }
  return b;
}

// A jump of the characteristic can reverse the detector's output at once,
// or drive the voltage past a limit at once: the mode that follows.
Mode ModeAfterJump(const Loop& loop, Mode mode, long long s, const State& x) {
  const double g = G(loop.shape, s, x.theta);
  const double w = loop.Kp * g + x.y;
  if (mode == Mode::High && g < 0) return Mode::Free;
  if (mode == Mode::Low && g > 0) return Mode::Free;
  if (mode == Mode::Free && loop.has_high && w >= loop.high && g > 0) return Mode::High;
  if (mode == Mode::Free && loop.has_low && w <= loop.low && g < 0) return Mode::Low;
  return mode;
}

// --- Whole beat cycles at a time -----------------------------------------
//
// Far outside the lock-in range theta turns monotonically, many times for
// each noticeable change of the filter's state. There the run goes a
// whole cycle at a time, with theta as the variable of integration (so
// that the corners and jumps of the characteristic fall on the ends of the
// pieces), and the cycles' effect on the filter's state y is followed as a
// smooth function of the cycle count: a fourth-order Runge-Kutta step over
// M cycles evaluates four single cycles (envelope following). Only where
// the filter relaxes little in a cycle (a near-ideal integrator), so that
// the cycle map is close to the identity.

// How many pieces of the characteristic one cycle crosses.
int PiecesPerCycle(Shape shape) {
  switch (shape) {
    case Shape::Sine:
      return 0;
    case Shape::Triangle:
      return 2;
    case Shape::Sawtooth:
    case Shape::TriState:
      return 1;
  }
  return 0;
}

struct CycleChange {
  double dy = 0;  // the change of y over the cycle
  double dt = 0;  // the time it takes
};

// One cycle from theta0 on piece s, in the direction theta turns (dir +1 or
// -1), with y0 at its start. `each` sees every point on the way.
template <typename Each>
CycleChange OneCycle(const Loop& loop, double theta0, long long s, double y0, int dir,
                     double steps_per_cycle, Each each) {
  const auto rates = [&](long long piece, double theta, double y) {
    const double g = G(loop.shape, piece, theta);
    const double dtheta = loop.W - loop.Kp * g - y;
    const double dy = (loop.c * g - y) / loop.tau;
    return std::pair<double, double>{1 / dtheta, dy / dtheta};  // dt/dtheta, dy/dtheta
  };
  const double end = theta0 + dir * kTwoPi;
  double theta = theta0;
  double t = 0;
  double y = y0;
  long long piece = s;
  while (dir > 0 ? theta < end : theta > end) {
    const double edge = dir > 0 ? std::min(HighEnd(loop.shape, piece), end)
                                : std::max(LowEnd(loop.shape, piece), end);
    const double length = edge - theta;
    const int n =
        std::max(1, static_cast<int>(std::ceil(std::fabs(length) / kTwoPi * steps_per_cycle)));
    const double h = length / n;
    for (int i = 0; i < n; ++i) {
      const auto k1 = rates(piece, theta, y);
      const auto k2 = rates(piece, theta + h / 2, y + h / 2 * k1.second);
      const auto k3 = rates(piece, theta + h / 2, y + h / 2 * k2.second);
      const auto k4 = rates(piece, theta + h, y + h * k3.second);
      t += h / 6 * (k1.first + 2 * k2.first + 2 * k3.first + k4.first);
      y += h / 6 * (k1.second + 2 * k2.second + 2 * k3.second + k4.second);
      theta = i + 1 == n ? edge : theta + h;
      each(piece, theta, y, t);
    }
    // On to the next piece where the edge is one of the characteristic's.
    if (theta == HighEnd(loop.shape, piece) && dir > 0) ++piece;
    if (theta == LowEnd(loop.shape, piece) && dir < 0) --piece;
  }
  return {y - y0, t};
}

}  // namespace

double DefaultAcquisitionDuration(const DesignRecord& r, double offset_hz) {
  const double TL = r.TL > 0 ? static_cast<double>(r.TL) : 1.0 / std::max<double>(r.WN, 1e-30);
  double pull_in = 0;
  if (r.FP > 0 && std::isfinite(r.FP) && std::isfinite(r.TP)) {
    const double ratio = offset_hz / r.FP;
    pull_in = r.TP * ratio * ratio;
  }
  return std::min(10 * pull_in + 50 * TL, 1.0);
}

double DefaultPullInDuration(const DesignRecord& r) {
  const double TP = std::isfinite(r.TP) && r.TP > 0 ? static_cast<double>(r.TP) : 1.0;
  return std::min(1000 * TP, 1.0);
}

AcquisitionResult SimulateAcquisition(const DesignRecord& record,
                                      const AcquisitionSettings& settings) {
  const Loop loop = LoopOf(record, settings.offset_hz, settings);
  const double duration = settings.duration_s
                              ? *settings.duration_s
                              : DefaultAcquisitionDuration(record, settings.offset_hz);
  if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(settings.offset_hz) ||
      !std::isfinite(settings.phase_deg) || !(settings.step_scale > 0)) {
    Fail(err::kIllegalFunctionCall);
  }
  if (!RunFits(settings.offset_hz, settings.phase_deg, duration)) Fail(err::kOverflow);
  AcquisitionResult result;
  result.offset_hz = static_cast<float>(settings.offset_hz);
  result.phase_deg = static_cast<float>(settings.phase_deg);
  result.duration_s = static_cast<float>(duration);

  // The shortest time constant of the loop, and the step that keeps to it.
  const double fastest = std::max({loop.WN, loop.Kp, 1 / loop.tau});
  const double slow_step = settings.step_scale / (kStepsPerTimeConstant * fastest);
  const double cycle_angle = settings.step_scale * kTwoPi / kStepsPerCycle;

  State x{settings.phase_deg * PI / 180.0, 0};
  long long s = SegmentOf(loop.shape, x.theta);
  Mode mode = Mode::Free;
  double t = 0;
  // Started on a corner or a jump of the characteristic, theta runs on the
  // piece it moves into: the piece's events see only a crossing from inside.
  if (const double rate = RatesAt(loop, mode, s, x).theta;
      x.theta == LowEnd(loop.shape, s) && rate < 0) {
    --s;
  } else if (x.theta == HighEnd(loop.shape, s) && rate > 0) {
    ++s;
  }

  // The frequency error's bounds: a percentage of the offset, or of the
  // frequency step the starting phase gives through the proportional path
  // where that is larger. With little or no offset a phase away from the
  // lock point is the error the loop has to remove, and a bound on a tiny
  // offset alone would never see it gone. (The detector's magnitude is the
  // same on both sides of a jump.)
  const double scale_hz = std::max(std::fabs(settings.offset_hz),
                                   loop.Kp * std::fabs(G(loop.shape, s, x.theta)) / kTwoPi);
  ThresholdWatch lock_watch(0.01 * scale_hz);
  ThresholdWatch steady_watch(0.001 * scale_hz);
  // A mode of a straight piece no longer sets the step once its part of
  // theta is below a nanoradian and its part of the frequency error a
  // millionth of the steady bound.
  const double least_theta = 1e-9;
  const double least_rate = 1e-6 * kTwoPi * 0.001 * scale_hz;

  const double lock_point = PrincipalLockPoint(loop);
  const CycleCount cycles(loop, lock_point);
  const long long first_cycle = cycles.CycleOf(s, x.theta);
  long long cycle = first_cycle;
  double last_slip = 0;
  // The restoring stiffness at the lock point, for the test of a lock for
  // good: theta'^2 + w^2*(theta - lock)^2 does not grow near a lock point.
  const double stiffness = (loop.Kp + loop.c) / loop.tau *
                           (loop.shape == Shape::Sine ? std::max(std::cos(lock_point), 1e-3) : 1.0);

  SeriesKeeper keeper(settings.keep_series ? &result.series : nullptr);
  const auto observe = [&](bool last) {
    const Rates r = RatesAt(loop, mode, s, x);
    const Sample sample{t, r.theta / kTwoPi, ThetaAcceleration(loop, mode, s, x) / kTwoPi};
    lock_watch.See(sample);
    steady_watch.See(sample);
    const double g = G(loop.shape, s, x.theta);
    keeper.Add(t, x.theta, r.theta / kTwoPi, Steering(loop, mode, g, x.y) / loop.gain, last);
    return r;
  };
  Rates rates = observe(false);

  // Whole cycles at a time where the filter relaxes by less than 1e-3 in a
  // cycle and theta turns monotonically with room to spare.
  long long next_try = 0;
  const auto envelope = [&]() -> bool {
    if (result.steps < next_try) return false;
    if (loop.has_low || loop.has_high || mode != Mode::Free) return false;
    if (loop.shape == Shape::TriState && s == 0) return false;
    // A phase off its piece (a run gone unstable) would send the cycle far
    // along the characteristic.
    if (!(x.theta >= LowEnd(loop.shape, s) && x.theta <= HighEnd(loop.shape, s))) return false;
    const double beat = loop.W - x.y;
    const double swing = loop.Kp * loop.KL;
    if (!(std::fabs(beat) > 4 * swing + kTwoPi * 0.02 * scale_hz)) return false;
    const double period = kTwoPi / std::fabs(beat);
    if (period > 1e-3 * loop.tau) return false;
    const int dir = beat > 0 ? 1 : -1;
    const double per_cycle = kStepsPerCycle / settings.step_scale;
    const auto nothing = [](long long, double, double, double) {};
    const CycleChange c1 = OneCycle(loop, x.theta, s, x.y, dir, per_cycle, nothing);
    // Cycles whose change of the beat stays within 1 %.
    const double room = (duration - t) / c1.dt - 2;
    double how_many = std::min(
        0.01 * settings.step_scale * std::fabs(beat) / std::max(std::fabs(c1.dy), 1e-300), room);
    // The tri-state's cycles are alike only on one side of its principal
    // piece, where the sign of its output turns: the cycles of a macro step
    // (and the one after it) stop short of that piece.
    if (loop.shape == Shape::TriState && (dir > 0) == (s < 0)) {
      how_many = std::min(how_many, std::fabs(static_cast<double>(s)) - 2);
    }
    if (!(how_many >= 16)) {
      // Not worth it here: the next try some cycles on.
      next_try = result.steps + 4 * static_cast<long long>(kStepsPerCycle / settings.step_scale);
      return false;
    }
    // The macro step over M cycles: the smooth envelope through them moves
    // at D - D*D'/2 (and its time at P - P'*D/2), D' and P' taken across
    // the macro step.
    struct Macro {
      double dy = 0;
      double dt = 0;
      double last_dt = 0;  // the last cycle's time
    };
    const auto macro = [&](double M) {
      const CycleChange c2 =
          OneCycle(loop, x.theta, s, x.y + M / 2 * c1.dy, dir, per_cycle, nothing);
      const CycleChange c3 =
          OneCycle(loop, x.theta, s, x.y + M / 2 * c2.dy, dir, per_cycle, nothing);
      const CycleChange c4 = OneCycle(loop, x.theta, s, x.y + M * c3.dy, dir, per_cycle, nothing);
      const double span = M * c3.dy;
      const double dD = span != 0 ? (c4.dy - c1.dy) / span : 0.0;
      const double dP = span != 0 ? (c4.dt - c1.dt) / span : 0.0;
      const auto y_rate = [dD](const CycleChange& c) { return c.dy * (1 - 0.5 * dD); };
      const auto t_rate = [dP](const CycleChange& c) { return c.dt - 0.5 * dP * c.dy; };
      return Macro{M / 6 * (y_rate(c1) + 2 * y_rate(c2) + 2 * y_rate(c3) + y_rate(c4)),
                   M / 6 * (t_rate(c1) + 2 * t_rate(c2) + 2 * t_rate(c3) + t_rate(c4)), c4.dt};
    };
    double M = std::floor(how_many);
    // A beat so fast that the cycles it slips are beyond counting (an
    // offset of the order of 1e300 Hz) overflows, as a value too large for
    // its store does.
    if (!(M < 0x1p62 &&
          std::fabs(static_cast<double>(s)) + M * PiecesPerCycle(loop.shape) < 0x1p62)) {
      Fail(err::kOverflow);
    }
    // The room was reckoned at the first cycle's pace; where the beat
    // slows the cycles take longer, and the macro step must still end
    // some cycles before the run does (or the run, its lock time and its
    // slips would go past its duration).
    const long long cycle_steps = static_cast<long long>(std::ceil(per_cycle));
    Macro step = macro(M);
    for (int tries = 0;; ++tries) {
      const double room_s = duration - t - 2 * std::max(c1.dt, step.last_dt);
      if (step.dt <= room_s) break;
      M = std::floor(M * std::max(room_s, 0.0) / step.dt * 0.9);
      if (tries == 3 || !(M >= 16)) {
        result.steps += 4 * cycle_steps;
        next_try = result.steps + 4 * static_cast<long long>(kStepsPerCycle / settings.step_scale);
        return false;
      }
      result.steps += 3 * cycle_steps;
      step = macro(M);
    }
    result.steps += 5 * cycle_steps;
    // The first cycle as the run goes through it, for the series.
    const double t0 = t;
    OneCycle(loop, x.theta, s, x.y, dir, per_cycle,
             [&](long long piece, double theta, double y, double dt) {
               const double g = G(loop.shape, piece, theta);
               const double w = loop.Kp * g + y;
               keeper.Add(t0 + dt, theta, (loop.W - w) / kTwoPi, w / loop.gain, false);
             });
    x.y += step.dy;
    t += step.dt;
    x.theta += dir * M * kTwoPi;
    s += dir * static_cast<long long>(M) * PiecesPerCycle(loop.shape);
    rates = observe(false);
    cycle = cycles.CycleOf(s, x.theta);
    last_slip = t;
    return true;
  };

  bool stopped = false;
  // A run stops at its budget rather than keep a core busy for minutes.
  const long long most_steps = settings.most_steps.value_or(kMostAcquisitionSteps);
  while (t < duration) {
    if (result.steps >= most_steps) {
      if (!settings.most_steps) Fail(err::kOverflow);
      result.finished = false;
      break;
    }
    if (envelope()) continue;
    double h = 0;
    bool final_step = false;
    State next;
    for (bool turned = false;;) {
      const double pace =
          loop.straight && mode == Mode::Free
              ? StraightStepLimit(loop, s, x, kStepsPerTimeConstant / settings.step_scale,
                                  least_theta, least_rate)
              : slow_step;
      h = std::min(pace, cycle_angle / std::max(std::fabs(rates.theta), 1e-300));
      final_step = h >= duration - t;
      if (final_step) h = duration - t;
      next = Advance(loop, mode, s, x, h);
      // On an end of its piece, where theta turned (its rate 0 there, as
      // from a corner at exactly FL), it leaves through that end at once:
      // an event from inside the piece would never see it.
      if (turned) break;
      if (x.theta == LowEnd(loop.shape, s) && next.theta < x.theta) {
        --s;
      } else if (x.theta == HighEnd(loop.shape, s) && next.theta > x.theta) {
        ++s;
      } else {
        break;
      }
      turned = true;
      mode = ModeAfterJump(loop, mode, s, x);
      rates = RatesAt(loop, mode, s, x);
    }

    // The earliest event within the step, if any.
    Event first = Event::None;
    double first_h = h;
    ForEachEvent(loop, mode, s, x, [&](const EventCheck& before) {
      const double after = EventValue(loop, mode, s, next, before.event);
      if (before.value < 0 && after >= 0) {
        const double at = EventStep(loop, mode, s, x, h, before.event, before.value, after);
        if (first == Event::None || at < first_h) {
          first = before.event;
          first_h = at;
        }
      }
    });
    const Sample theta_before{t, x.theta, rates.theta};
    const long long cycle_before = cycle;
    if (first != Event::None) {
      h = first_h;
      next = Advance(loop, mode, s, x, h);
    }
    t = (first == Event::None && final_step) ? duration : t + h;
    x = next;
    ++result.steps;
    switch (first) {
      case Event::PieceAbove:
        x.theta = HighEnd(loop.shape, s);
        ++s;
        break;
      case Event::PieceBelow:
        x.theta = LowEnd(loop.shape, s);
        --s;
        break;
      case Event::ReachHigh:
        if (G(loop.shape, s, x.theta) > 0) mode = Mode::High;
        break;
      case Event::ReachLow:
        if (G(loop.shape, s, x.theta) < 0) mode = Mode::Low;
        break;
      case Event::LeaveLimit:
        // The filter's state stayed where the voltage reached the limit;
        // the voltage leaves it from there.
        mode = Mode::Free;
        break;
      case Event::None:
        break;
    }
    if (first != Event::None) mode = ModeAfterJump(loop, mode, s, x);
    rates = observe(t >= duration);

    cycle = cycles.CycleOf(s, x.theta);
    if (cycle != cycle_before) {
      if (cycles.BoundaryIsAJump()) {
        last_slip = t;
      } else {
        const Sample theta_after{t, x.theta, rates.theta};
        const double boundary = cycles.BoundaryAbove(std::min(cycle, cycle_before));
        const bool upward = cycle > cycle_before;
        last_slip = LastAbove(theta_before, theta_after, [boundary, upward](double theta) {
          return upward ? theta <= boundary : theta > boundary;
        });
      }
    }

    if (settings.stop_when_locked && mode == Mode::Free && !steady_watch.AboveNow()) {
      const double lock = cycles.BoundaryIsAJump()
                              ? lock_point + kTwoPi * static_cast<double>(s)
                              : lock_point + kTwoPi * std::round((x.theta - lock_point) / kTwoPi);
      const double off = x.theta - lock;
      const double w = loop.Kp * G(loop.shape, s, x.theta) + x.y;
      const bool within_limits =
          (!loop.has_high || w < loop.high) && (!loop.has_low || w > loop.low);
      const double bound = 0.5 * kTwoPi * 0.001 * scale_hz;
      const double energy = rates.theta * rates.theta + stiffness * off * off;
      // Where theta may still go, which must stay on the lock point's piece
      // of the characteristic: a lock point beside a jump (the tri-state's
      // off its principal piece lie a small fraction of a radian above
      // one) holds nothing that passes it on its way out.
      const double reach = std::fabs(off) + std::sqrt(energy / stiffness);
      const long long lock_piece = SegmentOf(loop.shape, lock);
      const bool on_its_piece = lock_piece == SegmentOf(loop.shape, x.theta) &&
                                lock - reach > LowEnd(loop.shape, lock_piece) &&
                                lock + reach < HighEnd(loop.shape, lock_piece);
      if (within_limits && on_its_piece && std::fabs(off) < 0.05 && energy < bound * bound) {
        stopped = true;
        break;
      }
    }
  }
  if (stopped) {
    const double g = G(loop.shape, s, x.theta);
    keeper.Add(t, x.theta, rates.theta / kTwoPi, Steering(loop, mode, g, x.y) / loop.gain, true);
  }
  result.end_time_s = static_cast<float>(t);
  result.locked =
      result.finished && steady_watch.LastTimeAbove() <= 0.9 * duration && scale_hz >= 0;
  result.lock_time_s = static_cast<float>(lock_watch.LastTimeAbove());
  result.slips = cycle - first_cycle;
  result.last_slip_s = static_cast<float>(last_slip);
  return result;
}

namespace {

// The steps left to a limit search; a run that would need more than are
// left ends the search.
struct StepBudget {
  long long left = 0;
  long long used = 0;
};

struct BudgetSpent {};

// The largest offset for which `holds` is true, by doubling or halving from
// `start` and then bisecting to 0.1 %, never above `ceiling`. The search
// assumes the test holds below some offset and fails above it.
template <typename Holds>
double LargestOffset(double start, Holds holds, double ceiling = kInfinity) {
  constexpr int kMostDoublings = 40;
  if (!(start > 0) || !std::isfinite(start)) start = 1;
  start = std::min(start, ceiling);
  double lo = 0;
  double hi = 0;
  if (holds(start)) {
    lo = start;
    if (lo >= ceiling) return lo;
    hi = std::min(2 * start, ceiling);
    int n = 0;
    while (holds(hi)) {
      lo = hi;
      if (lo >= ceiling) return lo;
      hi = std::min(2 * hi, ceiling);
      if (++n >= kMostDoublings) return lo;
    }
  } else {
    hi = start;
    lo = start / 2;
    int n = 0;
    while (!holds(lo)) {
      hi = lo;
      lo /= 2;
      if (++n >= kMostDoublings) return 0;
    }
  }
  while (hi - lo > 1e-3 * lo) {
    const double mid = 0.5 * (lo + hi);
    if (holds(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

AcquisitionResult LimitRun(const DesignRecord& record, const LimitSettings& settings,
                           StepBudget& budget, double offset_hz, double phase_deg,
                           std::optional<double> duration_s) {
  AcquisitionSettings s;
  s.offset_hz = offset_hz;
  s.phase_deg = phase_deg;
  s.duration_s = duration_s;
  s.vmin_v = settings.vmin_v;
  s.vmax_v = settings.vmax_v;
  s.step_scale = settings.step_scale;
  s.keep_series = false;
  s.stop_when_locked = true;
  // An offset too far to simulate is one that does not lock.
  const double duration = duration_s ? *duration_s : DefaultAcquisitionDuration(record, offset_hz);
  if (!RunFits(offset_hz, phase_deg, duration)) {
    AcquisitionResult beyond;
    beyond.offset_hz = static_cast<float>(offset_hz);
    beyond.phase_deg = static_cast<float>(phase_deg);
    beyond.duration_s = static_cast<float>(duration);
    beyond.locked = false;
    return beyond;
  }
  if (budget.left <= 0) throw BudgetSpent{};
  s.most_steps = budget.left;
  const AcquisitionResult run = SimulateAcquisition(record, s);
  budget.left -= run.steps;
  budget.used += run.steps;
  if (!run.finished) throw BudgetSpent{};
  return run;
}

bool LocksWithoutSlip(const DesignRecord& record, const LimitSettings& settings, StepBudget& budget,
                      double offset_hz, double phase_deg) {
  const AcquisitionResult r =
      LimitRun(record, settings, budget, offset_hz, phase_deg, std::nullopt);
  return r.locked && r.slips == 0;
}

// A search, or nothing once the budget is spent.
template <typename Search>
std::optional<float> Within(Search search) {
  try {
    return checked::Store(search());
  } catch (const BudgetSpent&) {
    return std::nullopt;
  }
}

std::optional<float> LockInLimitWithin(const DesignRecord& record, const LimitSettings& settings,
                                       StepBudget& budget) {
  return Within([&] {
    return LargestOffset(
        record.FL, [&](double f) { return LocksWithoutSlip(record, settings, budget, f, 0); });
  });
}

std::optional<float> WorstPhaseLockInLimitWithin(const DesignRecord& record,
                                                 const LimitSettings& settings, StepBudget& budget,
                                                 float start_hz, double ceiling_hz = kInfinity) {
  return Within([&] {
    return LargestOffset(
        start_hz > 0 ? start_hz : record.FL,
        [&](double f) {
          for (int phase = -180; phase < 180; phase += kWorstPhaseStepDeg) {
            if (!LocksWithoutSlip(record, settings, budget, f, phase)) return false;
          }
          return true;
        },
        ceiling_hz);
  });
}

double PullInDuration(const DesignRecord& record, const LimitSettings& settings) {
  return settings.duration_s ? *settings.duration_s : DefaultPullInDuration(record);
}

std::optional<float> PullInLimitWithin(const DesignRecord& record, const LimitSettings& settings,
                                       StepBudget& budget) {
  const double duration = PullInDuration(record, settings);
  return Within([&] {
    return LargestOffset(record.FP, [&](double f) {
      return LimitRun(record, settings, budget, f, 0, duration).locked;
    });
  });
}

}  // namespace

std::optional<float> LockInLimit(const DesignRecord& record, const LimitSettings& settings) {
  StepBudget budget{settings.most_steps};
  return LockInLimitWithin(record, settings, budget);
}

std::optional<float> WorstPhaseLockInLimit(const DesignRecord& record,
                                           const LimitSettings& settings, float start_hz) {
  StepBudget budget{settings.most_steps};
  return WorstPhaseLockInLimitWithin(record, settings, budget, start_hz,
                                     start_hz > 0 ? start_hz : kInfinity);
}

std::optional<float> PullInLimit(const DesignRecord& record, const LimitSettings& settings) {
  StepBudget budget{settings.most_steps};
  return PullInLimitWithin(record, settings, budget);
}

AcquisitionLimits FindAcquisitionLimits(const DesignRecord& record, const LimitSettings& settings) {
  AcquisitionLimits limits;
  limits.duration_s = static_cast<float>(PullInDuration(record, settings));
  // Each search may take its share of what is left, so that one search too
  // long for the budget leaves the others theirs; what a search leaves
  // goes on to the next.
  long long left = settings.most_steps;
  const auto share = [&](int searches_left) {
    StepBudget budget{left / searches_left};
    left -= budget.left;
    return budget;
  };
  const auto settle = [&](const StepBudget& budget) {
    left += budget.left;
    limits.steps += budget.used;
  };
  StepBudget lock_in = share(3);
  limits.lock_in_limit_hz = LockInLimitWithin(record, settings, lock_in);
  settle(lock_in);
  StepBudget worst = share(2);
  // Phase 0 is one of the worst-phase search's phases: its limit is no
  // higher than the limit from phase 0, and the search does not spend its
  // budget above it.
  limits.lock_in_worst_hz =
      WorstPhaseLockInLimitWithin(record, settings, worst, limits.lock_in_limit_hz.value_or(0),
                                  limits.lock_in_limit_hz.value_or(kInfinity));
  settle(worst);
  StepBudget pull_in = share(1);
  limits.pull_in_limit_hz = PullInLimitWithin(record, settings, pull_in);
  settle(pull_in);
  limits.complete = limits.lock_in_limit_hz && limits.lock_in_worst_hz && limits.pull_in_limit_hz;
  return limits;
}

}  // namespace morva
