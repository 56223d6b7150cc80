#include "design/analysis.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/lane_math.h"

#if defined(MORVA_WIDE_LANES)
#include <immintrin.h>

// SLEEF's functions for 256-bit vectors. Its header declares them only in
// a file built for AVX as a whole; here only the rows built for it call
// them.
extern "C" {
__attribute__((target("avx2"))) __m256d Sleef_atand4_u35avx2(__m256d x);
__attribute__((target("avx2"))) __m256d Sleef_logd4_u35avx2(__m256d x);
__attribute__((target("avx2"))) __m256d Sleef_expd4_u10avx2(__m256d x);
}
#endif

// The analysis is written once, in the steps below, over a policy that says
// what a number is and what a failed step does. `Raise` analyses one design
// in doubles and raises the failed step's run-time error, which the screens,
// the batch commands and every caller of the functions in analysis.h get.
// `Mark` analyses a row of designs side by side in the machine's vectors:
// a failed step marks its design as doubtful instead, and a doubtful design
// is analysed again on its own by the caller (design/analysis.h,
// AnalyseRow). Every value the two store is formed by the same operations in
// the same order, so each figure of a design that is not marked is the very
// value `Raise` stores.
namespace morva {

namespace {

// The damping band inside which the tracking exponent is taken as 0.
constexpr float kDampingLow = 0.9999f;
constexpr float kDampingHigh = 1.00001f;

bool IsDigitalDetector(float detector_type) {
  return detector_type == 5 || detector_type == 6;
}

// One design: every failed step raises its error (design/checked_math.h).
struct Raise {
  using Value = double;
  // Every value of the record is stored, also those that only a screen or
  // the report shows.
  static constexpr bool kEveryValue = true;

  static double Div(double a, double b) { return checked::Div(a, b); }
  static double Sqrt(double x) { return checked::Sqrt(x); }
  static double Log10(double x) { return checked::Log10(x); }
  static double Exp(double x) { return checked::Exp(x); }
  static double Atan(double x) { return std::atan(x); }
  static float Store(double x) { return checked::Store(x); }
  // then() where `condition` holds, otherwise otherwise().
  template <typename Then, typename Otherwise>
  static double Choose(bool condition, const Then& then, const Otherwise& otherwise) {
    return condition ? then() : otherwise();
  }
  // Whether the analysis stops at a failed pull-in test: it does.
  static bool StopsAt(bool pull_in_fails) { return pull_in_fails; }
};

// A number as double for the steps: a record's float widened, anything else
// as it is.
inline double Wide(float x) {
  return x;
}
inline double Wide(double x) {
  return x;
}
inline const lanes::Row& Wide(const lanes::Row& x) {
  return x;
}

// A value already rounded to 32 bits, as the record keeps it.
inline float Kept(double x) {
  return static_cast<float>(x);
}
inline const lanes::Row& Kept(const lanes::Row& x) {
  return x;
}

// ---------------------------------------------------------------------------
// The steps. `r` is a DesignRecord for `Raise` and a RowRecord for `Mark`:
// the same names, the parts and everything computed from them one value or a
// row of values, the common inputs (loop and detector types, KA, KO, N, FR)
// single floats.

// T1, T2 and K from the components (KO := 1 for the passive loop).
template <typename P, typename R>
void TimeConstantSteps(P& p, R& r) {
  if (r.loop_type == kPassiveLoop) {
    r.KO = 1;
    r.T1 = p.Store((Wide(r.R1) + r.R2) * r.C1);
  } else {
    r.T1 = p.Store(Wide(r.R1) * r.C1);
  }
  r.T2 = p.Store(Wide(r.R2) * r.C1);
  r.K = p.Store(p.Div(static_cast<double>(r.KA) * r.KD * r.KV, r.N));
}

template <typename P, typename R>
void ComponentSteps(P& p, R& r) {
  using V = typename P::Value;
  TimeConstantSteps(p, r);
  const V t1 = r.T1;
  const V t2 = r.T2;
  const V k = r.K;
  // The filter's pole and zero (Hz).
  const V pole = r.KO * t1 * 2.0 * PI;
  const V zero = t2 * 2.0 * PI;
  if constexpr (P::kEveryValue) {
    r.F1 = p.Store(p.Div(1.0, pole));
    r.F2 = p.Store(p.Div(1.0, zero));
  } else {
    p.CheckStoredQuotient(1.0, pole);
    p.CheckStoredQuotient(1.0, zero);
  }
  r.WN = p.Store(p.Sqrt(p.Div(k, t1)));
  r.FN = p.Store(r.WN / (2.0 * PI));

  V df{};
  if (r.loop_type == kPassiveLoop) {
    const V a2 = p.Store(p.Div(1.0, t2) - p.Div(1.0, t1));
    const V kf = p.Store(p.Div(k * t2, t1));
    const V kt = p.Store(p.Div(1.0, t1) + kf);
    df = p.Store(0.5 * p.Sqrt(p.Div(1.0, k * t1)) * (k * t2 + 1.0));
    const V bandwidth = p.Div(0.25 * (kt + a2) * kf, kt);
    if constexpr (P::kEveryValue) {
      r.noise_bandwidth = p.Store(bandwidth);
    } else {
      p.Store(bandwidth);
    }
  } else {
    const V a2 = p.Store(p.Div(1.0, t2));
    const V kf = p.Store(p.Div(k * t2, t1));
    // KT enters only the passive noise bandwidth, but it is formed and
    // stored for both loops, and can overflow here.
    p.Store(p.Div(1.0, t1) + kf);
    df = p.Store(0.5 * t2 * Wide(r.WN));
    const V bandwidth = 0.25 * (p.Div(a2, kf) + 1.0) * kf;
    if constexpr (P::kEveryValue) {
      r.noise_bandwidth = p.Store(bandwidth);
    } else {
      p.Store(bandwidth);
    }
  }

  const V d = df;
  const V dw = p.Store(2.0 * d * d + 1.0);
  const V w3 = p.Store(Wide(r.WN) * p.Sqrt(dw + p.Sqrt(dw * dw + 1.0)));
  r.F3 = p.Store(w3 / (2.0 * PI));
  r.BW = r.F3;
  r.FX = p.Store(Wide(r.FN) * p.Sqrt(2.0 * d * d + p.Sqrt(4.0 * d * d * d * d + 1.0)));
  r.WX = p.Store(2.0 * PI * r.FX);
  r.W3 = Kept(w3);
  r.DF = Kept(df);
}

// The error response at one tenth of the 3 dB bandwidth.
template <typename P, typename R>
void VcoNoiseSteps(P& p, R& r) {
  using V = typename P::Value;
  const V w = p.Store(0.1 * r.W3);
  const V t1 = r.T1;
  const V a = p.Div(w * r.K * r.T2, t1);
  const V b = p.Div(Wide(r.K), t1) - w * w;
  const V ratio = p.Div(w * w, p.Sqrt(a * a + b * b));
  if constexpr (P::kEveryValue) {
    r.vco_noise = p.Store(20.0 * p.Log10(ratio));
  } else {
    p.CheckStoredDecibels(ratio);
  }
}

// The tracking exponent K(DF); 0 inside the damping band. Where the value
// is not `wanted` (only the digital detectors' tracking range takes it), a
// row only tests whether forming it could fail: X*atan(1/X) lies within 1
// for any X, so only the quotient 1/X can.
template <typename P>
typename P::Value TrackingExponentSteps(P& p, const typename P::Value& DF, bool wanted = true) {
  using V = typename P::Value;
  const V d = DF;
  const auto over = DF > kDampingHigh;
  const auto under = DF < kDampingLow;
  const V x = p.Choose(
      over, [&] { return V(p.Store(p.Div(d, p.Sqrt(d * d - 1.0)))); },
      [&] {
        return p.Choose(
            under, [&] { return V(p.Store(p.Div(d, p.Sqrt(1.0 - d * d)))); }, [] { return V{}; });
      });
  return p.Choose(
      over | under,
      [&] {
        if constexpr (!P::kEveryValue) {
          if (!wanted) {
            p.CheckStoredQuotient(1.0, x);
            return V{};
          }
        }
        return V(p.Store(x * p.Atan(p.Div(1.0, x))));
      },
      [] { return V{}; });
}

template <typename P, typename R>
typename P::Value LowGainMarginSteps(P& p, const R& r) {
  return p.Store(20.0 * p.Log10(static_cast<double>(r.KO) * r.T1));
}

template <typename P, typename R>
typename P::Value HighGainMarginSteps(P& p, const R& r) {
  return p.Store(20.0 * p.Log10(Wide(r.K) * r.T2));
}

// The figures after the sweep; true when the pull-in test stopped them.
template <typename P, typename R>
bool FigureSteps(P& p, R& r, const DesignFlags& flags) {
  using V = typename P::Value;
  const V k_df = TrackingExponentSteps(p, V(r.DF), IsDigitalDetector(r.detector_type));
  const V df = r.DF;
  const V wn = r.WN;
  const V k = r.K;

  const V pull_in_drive = 4.0 * df * wn * k;
  const V pull_in_limit = 2.0 * wn * wn;
  if (flags.loaded_from_file == 0 && p.StopsAt(pull_in_drive < pull_in_limit)) return true;

  const V t1 = r.T1;
  const V t2 = r.T2;
  const double ko = r.KO;
  const V wr = p.Store(2.0 * PI * r.FR);
  const V filter = p.Store(p.Div(ko * p.Sqrt((wr * t2) * (wr * t2) + 1.0),
                                 p.Sqrt((ko * t1 * wr) * (ko * t1 * wr) + 1.0)));
  const V open_loop = p.Store(p.Div(k * filter, wr));
  r.ref_suppression = p.Store(20.0 * p.Log10(open_loop));

  const V ratio = p.Div(static_cast<double>(r.N) * r.FX, r.FR);
  const V noise = p.Sqrt(ratio * ratio + 1.0);
  if constexpr (P::kEveryValue) {
    r.noise_n_bw_fr = p.Store(20.0 * p.Log10(noise));
  } else {
    p.CheckStoredDecibels(noise);
  }

  const V wx = r.WX;
  if (r.loop_type == kPassiveLoop) {
    r.KO = 1;
    r.phase_margin = p.Store((p.Atan(wx * t2) - p.Atan(wx * t1)) * DEG + 90.0);
  } else {
    r.phase_margin = p.Store(p.Atan(wx * t2) * DEG);
  }

  r.gain_margin_lo = Kept(r.loop_type == kPassiveLoop ? V{} : LowGainMarginSteps(p, r));
  r.gain_margin_hi = Kept(HighGainMarginSteps(p, r));

  const double kl = DetectorGain(r.detector_type);
  if (kl == 0.0) return false;
  const V wl = p.Store(kl * 2.0 * df * wn);
  if constexpr (P::kEveryValue) {
    r.TL = p.Store(p.Div(1.0, wn));
  } else {
    p.CheckStoredQuotient(1.0, wn);
  }
  const V wp = p.Store(kl * p.Sqrt(pull_in_drive - pull_in_limit));
  if constexpr (P::kEveryValue) {
    r.TP = p.Store(p.Div(wp * wp, 2.0 * df * wn * wn * wn));
  } else {
    p.CheckStoredQuotient(wp * wp, 2.0 * df * wn * wn * wn);
  }
  const V wt = IsDigitalDetector(r.detector_type) ? V(p.Store(kl * wn * p.Exp(k_df)))
                                                  : V(p.Store(kl * 1.8 * wn * (df + 1.0)));
  r.FL = p.Store(wl / (2.0 * PI));
  r.FP = p.Store(wp / (2.0 * PI));
  r.FT = p.Store(wt / (2.0 * PI));
  return false;
}

// ---------------------------------------------------------------------------
// A row of designs side by side.

using lanes::Bits;
using lanes::kWidth;
using lanes::Row;

Row Broadcast(double x) {
  Row r;
  for (std::size_t i = 0; i < kWidth; ++i) r[i] = x;
  return r;
}
const Row& Broadcast(const Row& x) {
  return x;
}

Row Abs(const Row& x) {
  return reinterpret_cast<Row>(reinterpret_cast<Bits>(x) & 0x7FFFFFFFFFFFFFFFLL);
}

// `a` in the lanes of `which`, `b` in the others.
Row Blend(const Bits& which, const Row& a, const Row& b) {
  return reinterpret_cast<Row>((reinterpret_cast<Bits>(a) & which) |
                               (reinterpret_cast<Bits>(b) & ~which));
}

bool Any(const Bits& lanes) {
  std::int64_t any = 0;
  for (std::size_t i = 0; i < kWidth; ++i) any |= lanes[i];
  return any != 0;
}

// The library's arctangent, logarithm and exponential of a row on the
// processor's vectors, each within 3.5 units in the last place of the true
// value (the row allows for it), and four floats widened to doubles. Only
// the rows built for the vectors call them, and have them inlined; they
// take and give memory, so that no vector passes between functions built
// differently.
#if defined(MORVA_WIDE_LANES)
__attribute__((target("avx2"))) inline void WideArctangents(const double* x, double* out) {
  _mm256_storeu_pd(out, Sleef_atand4_u35avx2(_mm256_loadu_pd(x)));
}
__attribute__((target("avx2"))) inline void WideLogarithms(const double* x, double* out) {
  _mm256_storeu_pd(out, Sleef_logd4_u35avx2(_mm256_loadu_pd(x)));
}
__attribute__((target("avx2"))) inline void WideExponentials(const double* x, double* out) {
  _mm256_storeu_pd(out, Sleef_expd4_u10avx2(_mm256_loadu_pd(x)));
}
// (The generic conversion GCC builds as two halves through memory.)
__attribute__((target("avx2"))) inline void WideFloats(const float* x, double* out) {
  _mm256_storeu_pd(out, _mm256_cvtps_pd(_mm_loadu_ps(x)));
}
#else
// Never called: no wide rows are built.
[[maybe_unused]] void WideArctangents(const double*, double*) {}
[[maybe_unused]] void WideLogarithms(const double*, double*) {}
[[maybe_unused]] void WideExponentials(const double*, double*) {}
[[maybe_unused]] void WideFloats(const float*, double*) {}
#endif

// A value of the library's arctangent, logarithm or exponential of a row,
// or one formed from it, known only to lie from `low` to `high`: taken on
// the processor's vectors, which may differ from the library in the last
// bits. Each operation is monotonic, so that formed at both ends it bounds
// what the library's value would have given; a store where both ends round
// to the same float stores the very float the library's value gives.
struct Uncertain {
  Row low, high;
};
// (A build without the wide rows uses none of the operations below.)

Row Min(const Row& a, const Row& b) {
  return Blend(a < b, a, b);
}
Row Max(const Row& a, const Row& b) {
  return Blend(a < b, b, a);
}

[[maybe_unused]] Uncertain operator-(const Uncertain& a, const Uncertain& b) {
  return {a.low - b.high, a.high - b.low};
}
[[maybe_unused]] Uncertain operator+(const Uncertain& a, double b) {
  return {a.low + b, a.high + b};
}
template <typename S>
Uncertain operator*(const Uncertain& a, const S& b) {
  const Row x = a.low * b;
  const Row y = a.high * b;
  return {Min(x, y), Max(x, y)};
}
template <typename S>
Uncertain operator*(const S& a, const Uncertain& b) {
  const Row x = a * b.low;
  const Row y = a * b.high;
  return {Min(x, y), Max(x, y)};
}
[[maybe_unused]] Uncertain operator/(const Uncertain& a, double b) {
  const Row x = a.low / b;
  const Row y = a.high / b;
  return {Min(x, y), Max(x, y)};
}

// A row of designs: a failed step marks the designs it failed for as
// doubtful, and so does a failed pull-in test; the marks err on the side of
// doubt (a design may be marked that would not have failed), never the
// other way. Unless the row keeps every value (`kEvery`, for a caller that
// wants the figures only a screen or the report shows), values that are not
// among the spread's figures are not stored, and where a step only tests
// whether such a value could be stored, a magnitude test stands for the
// division or logarithm. The library's
// arctangents, logarithms and exponentials are taken lane by lane, or with
// `kWide` on the processor's vectors as Uncertain values.
template <bool kWide, bool kEvery>
struct Mark {
  using Value = Row;
  static constexpr bool kEveryValue = kEvery;
  static constexpr double kLargestFloat = std::numeric_limits<float>::max();

  Bits doubtful{};      // -1 in a doubtful design's lane
  Bits live = ~Bits{};  // the lanes the present step is taken for

  void Flag(const Bits& failed) { doubtful |= failed & live; }

  template <typename A, typename B>
  Row Div(const A& a, const B& b) {
    const Row divisor = Broadcast(Wide(b));
    Flag(divisor == 0.0);
    return Broadcast(Wide(a)) / divisor;
  }
  Row Sqrt(const Row& x) {
    Flag(~(x >= 0.0));
    Row r;
    for (std::size_t i = 0; i < kWidth; ++i) r[i] = std::sqrt(x[i]);
    return r;
  }

  // The vectors' value of a row, widened to allow for the library's: both
  // lie within a few units in the last place of the true value, and the
  // width allows 64 (and a little more around 0).
  static Uncertain Allowing(const Row& value) {
    const Row width = Abs(value) * 0x1p-46 + 0x1p-1000;
    return {value - width, value + width};
  }
  // Function of a row of doubles (or floats), through memory.
  template <auto Function, typename Lanes>
  static Row OnVectors(const Lanes& x) {
    std::remove_cvref_t<decltype(x[0])> in[kWidth];
    double out[kWidth];
    std::memcpy(in, &x, sizeof in);
    Function(in, out);
    Row r;
    std::memcpy(&r, out, sizeof r);
    return r;
  }

  auto Log10(const Row& x) {
    Flag(~(x > 0.0));
    if constexpr (kWide) {
      return Allowing(OnVectors<WideLogarithms>(x)) / std::log(10.0);
    } else {
      Row r;
      for (std::size_t i = 0; i < kWidth; ++i) r[i] = std::log(x[i]) / std::log(10.0);
      return r;
    }
  }
  auto Exp(const Row& x) {
    if constexpr (kWide) {
      const Uncertain r = Allowing(OnVectors<WideExponentials>(x));
      Flag(~(Abs(r.high) <= kLargestFloat));
      return r;
    } else {
      Row r;
      for (std::size_t i = 0; i < kWidth; ++i) r[i] = std::exp(x[i]);
      Flag(~(Abs(r) <= kLargestFloat));
      return r;
    }
  }
  auto Atan(const Row& x) {
    if constexpr (kWide) {
      return Allowing(OnVectors<WideArctangents>(x));
    } else {
      Row r;
      for (std::size_t i = 0; i < kWidth; ++i) r[i] = std::atan(x[i]);
      return r;
    }
  }

  // Rounded to 32 bits; beyond the largest float is doubtful (Store lets a
  // value that rounds down to it pass).
  Row Rounded(const Row& x) {
    Flag(~(Abs(x) <= kLargestFloat));
    const lanes::FloatRow narrow = __builtin_convertvector(x, lanes::FloatRow);
    if constexpr (kWide) {
      return OnVectors<WideFloats>(narrow);
    } else {
      return __builtin_convertvector(narrow, Row);
    }
  }
  template <typename A>
  Row Store(const A& value) {
    return Rounded(Broadcast(Wide(value)));
  }
  // An uncertain value is stored where both its ends give the same float.
  Row Store(const Uncertain& value) {
    const Row low = Rounded(value.low);
    const Row high = Rounded(value.high);
    Flag(reinterpret_cast<Bits>(low) != reinterpret_cast<Bits>(high));
    return low;
  }

  template <typename Then, typename Otherwise>
  Row Choose(const Bits& condition, const Then& then, const Otherwise& otherwise) {
    const Bits all = live;
    Row a{};
    Row b{};
    live = all & condition;
    if (Any(live)) a = then();
    live = all & ~condition;
    if (Any(live)) b = otherwise();
    live = all;
    return Blend(condition, a, b);
  }
  bool StopsAt(const Bits& pull_in_fails) {
    Flag(pull_in_fails);
    return false;
  }
  // Whether Store(Div(a, b)) could fail: b is 0, or a/b could be beyond
  // 2^127 (half the largest float: the margin absorbs the rounding of the
  // test), or a value is not a number.
  template <typename A>
  void CheckStoredQuotient(const A& a, const Row& b) {
    Flag((b == 0.0) | ~(Abs(Broadcast(Wide(a))) * 0x1p-127 <= Abs(b)));
  }
  // Whether Store(20 * Log10(x)) could fail: only where x is not a
  // positive finite number.
  void CheckStoredDecibels(const Row& x) {
    Flag(~((x > 0.0) & (x <= std::numeric_limits<double>::max())));
  }
};

// The row's record: the steps' names, a row of values each where the
// designs differ, one float where they share the value.
struct RowRecord {
  float KA, KO, N, FR, loop_type, detector_type;
  Row R1, C1, R2, KV, KD;
  Row T1, T2, K, WN, FN, DF, F3, BW, FX, WX, W3;
  Row ref_suppression, phase_margin, gain_margin_lo, gain_margin_hi, FL, FP, FT;
  // Stored only by a row that keeps every value.
  Row F1, F2, noise_bandwidth, vco_noise, noise_n_bw_fr, TL, TP;
};

// Where the row's record keeps a figure; none for a figure the row does
// not compute.
Row RowRecord::*RowField(FigureId id) {
  switch (id) {
    case FigureId::T1:
      return &RowRecord::T1;
    case FigureId::T2:
      return &RowRecord::T2;
    case FigureId::K:
      return &RowRecord::K;
    case FigureId::WN:
      return &RowRecord::WN;
    case FigureId::FN:
      return &RowRecord::FN;
    case FigureId::DF:
      return &RowRecord::DF;
    case FigureId::F3:
      return &RowRecord::F3;
    case FigureId::FX:
      return &RowRecord::FX;
    case FigureId::RefSuppression:
      return &RowRecord::ref_suppression;
    case FigureId::PhaseMargin:
      return &RowRecord::phase_margin;
    case FigureId::GainMarginLO:
      return &RowRecord::gain_margin_lo;
    case FigureId::GainMarginHI:
      return &RowRecord::gain_margin_hi;
    case FigureId::FL:
      return &RowRecord::FL;
    case FigureId::FP:
      return &RowRecord::FP;
    case FigureId::FT:
      return &RowRecord::FT;
    default:
      return nullptr;
  }
}

// Where a row that keeps every value holds a figure: those above and the
// ones only a screen, the report or a scripting module shows; none for an
// input.
Row RowRecord::*EveryValueField(FigureId id) {
  switch (id) {
    case FigureId::F1:
      return &RowRecord::F1;
    case FigureId::F2:
      return &RowRecord::F2;
    case FigureId::NoiseBandwidth:
      return &RowRecord::noise_bandwidth;
    case FigureId::VcoNoise:
      return &RowRecord::vco_noise;
    case FigureId::NoiseNBWFR:
      return &RowRecord::noise_n_bw_fr;
    case FigureId::TL:
      return &RowRecord::TL;
    case FigureId::TP:
      return &RowRecord::TP;
    default:
      return RowField(id);
  }
}

template <typename M>
void RowSteps(const DesignRecord& common, std::size_t count, const RowParts& parts,
              std::span<const RowFigure> figures, unsigned char* doubtful) {
  const DesignFlags flags;  // entered by hand: the pull-in test is made
  // Rows taken together, step by step, so that the processor works on the
  // next row's step while a division or root of the last one finishes.
  constexpr std::size_t kRows = 2;
  constexpr std::size_t kStride = kRows * kWidth;
  std::vector<Row RowRecord::*> fields(figures.size());
  for (std::size_t f = 0; f < figures.size(); ++f) {
    fields[f] = M::kEveryValue ? EveryValueField(figures[f].id) : RowField(figures[f].id);
  }
  for (std::size_t first = 0; first < count; first += kStride) {
    RowRecord r[kRows];
    M m[kRows];
    for (std::size_t k = 0; k < kRows; ++k) {
      r[k].KA = common.KA;
      r[k].KO = common.KO;
      r[k].N = common.N;
      r[k].FR = common.FR;
      r[k].loop_type = common.loop_type;
      r[k].detector_type = common.detector_type;
      // A short row repeats its design at `first`.
      for (std::size_t i = 0; i < kWidth; ++i) {
        const std::size_t at = first + k * kWidth + i < count ? first + k * kWidth + i : first;
        r[k].R1[i] = parts.R1[at];
        r[k].C1[i] = parts.C1[at];
        r[k].R2[i] = parts.R2[at];
        r[k].KV[i] = parts.KV[at];
        r[k].KD[i] = parts.KD[at];
      }
    }
    for (std::size_t k = 0; k < kRows; ++k) ComponentSteps(m[k], r[k]);
    for (std::size_t k = 0; k < kRows; ++k) VcoNoiseSteps(m[k], r[k]);
    for (std::size_t k = 0; k < kRows; ++k) FigureSteps(m[k], r[k], flags);
    const std::size_t n = std::min(kStride, count - first);
    for (std::size_t f = 0; f < figures.size(); ++f) {
      for (std::size_t i = 0; i < n; ++i) {
        figures[f].out[first + i] = static_cast<float>((r[i / kWidth].*fields[f])[i % kWidth]);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      doubtful[first + i] = m[i / kWidth].doubtful[i % kWidth] != 0 ? 1 : 0;
    }
  }
}

template <bool kEvery>
void PlainRow(const DesignRecord& common, std::size_t count, const RowParts& parts,
              std::span<const RowFigure> figures, unsigned char* doubtful) {
  RowSteps<Mark<false, kEvery>>(common, count, parts, figures, doubtful);
}

#if defined(MORVA_WIDE_LANES)
// The same steps built for the processor's 256-bit vectors: every call is
// inlined here, so that no plain function is built for them.
template <bool kEvery>
__attribute__((target("avx2"), flatten)) void WideRow(const DesignRecord& common, std::size_t count,
                                                      const RowParts& parts,
                                                      std::span<const RowFigure> figures,
                                                      unsigned char* doubtful) {
  RowSteps<Mark<true, kEvery>>(common, count, parts, figures, doubtful);
}
#endif

}  // namespace

void LoopTimeConstants(DesignRecord& r) {
  Raise p;
  TimeConstantSteps(p, r);
}

void AnalyzeComponents(DesignRecord& r) {
  Raise p;
  ComponentSteps(p, r);
}

void VcoNoise(DesignRecord& r) {
  Raise p;
  VcoNoiseSteps(p, r);
}

float DetectorGain(float detector_type) {
  // KL is a design quantity like the others: held in 32 bits.
  if (detector_type == 1) return 1.0f;
  if (detector_type == 2 || detector_type == 4) return checked::Store(PI / 2.0);
  if (detector_type == 3 || detector_type == 5) return checked::Store(PI);
  if (detector_type == 6) return checked::Store(2.0 * PI);
  return 0.0f;
}

bool KnownDetector(float detector_type) {
  // Works because the six gains are all non-zero, which leaves 0 to mean an unknown type.
  return DetectorGain(detector_type) != 0.0f;
}

float TrackingExponent(float DF) {
  Raise p;
  return static_cast<float>(TrackingExponentSteps(p, DF));
}

float LowGainMargin(const DesignRecord& r) {
  Raise p;
  return static_cast<float>(LowGainMarginSteps(p, r));
}

float HighGainMargin(const DesignRecord& r) {
  Raise p;
  return static_cast<float>(HighGainMarginSteps(p, r));
}

FiguresResult ComputeFigures(DesignRecord& r, const DesignFlags& flags) {
  Raise p;
  return FiguresResult{FigureSteps(p, r, flags)};
}

bool RowComputes(FigureId id) {
  return EveryValueField(id) != nullptr;
}

void AnalyseRow(const DesignRecord& common, std::size_t count, const RowParts& parts,
                std::span<const RowFigure> figures, unsigned char* doubtful) {
  // The figures that the spread does not ask for cost a row more: it keeps
  // them only when one of them is wanted.
  bool every = false;
  for (const RowFigure& figure : figures) every = every || RowField(figure.id) == nullptr;
#if defined(MORVA_WIDE_LANES)
  if (lanes::WideLanes()) {
    return every ? WideRow<true>(common, count, parts, figures, doubtful)
                 : WideRow<false>(common, count, parts, figures, doubtful);
  }
#endif
  every ? PlainRow<true>(common, count, parts, figures, doubtful)
        : PlainRow<false>(common, count, parts, figures, doubtful);
}

}  // namespace morva
