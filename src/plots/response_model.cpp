#include "plots/response_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/lane_math.h"
#include "plots/hyperbolic.h"
#include "plots/sweep_vectors.h"

namespace morva {

using checked::Div;
using checked::Log10;
using checked::Sqrt;
using checked::Store;

namespace {

float Decibels(float magnitude) {
  return Store(20.0 * Log10(magnitude));
}

bool Within(double value, const SweepTerms::Window& window) {
  return window.low <= value && value <= window.high;
}

}  // namespace

float SampleFrequency(int decade_exponent, int sample) {
  const double exponent =
      decade_exponent - 3 + (sample - 1) / static_cast<double>(kSamplesPerDecade);
  return Store(std::pow(10.0, exponent));
}

float AngularFrequency(float hz) {
  return Store(2.0 * PI * hz);
}

const SweepFrequencies* KeptSweepFrequencies(int decade_exponent) {
  constexpr int kLowest = -1;
  constexpr int kHighest = 9;
  static const std::array<SweepFrequencies, kHighest - kLowest + 1> kept = [] {
    std::array<SweepFrequencies, kHighest - kLowest + 1> tables{};
    for (int D = kLowest; D <= kHighest; ++D) {
      SweepFrequencies& table = tables[static_cast<std::size_t>(D - kLowest)];
      for (int i = 1; i <= kSweepSamples; ++i) {
        const std::size_t at = static_cast<std::size_t>(i - 1);
        table.hz[at] = SampleFrequency(D, i);
        table.w[at] = AngularFrequency(table.hz[at]);
      }
    }
    return tables;
  }();
  if (decade_exponent < kLowest || decade_exponent > kHighest) return nullptr;
  return &kept[static_cast<std::size_t>(decade_exponent - kLowest)];
}

SweepTerms SweepTermsOf(const DesignRecord& r, float closed_loop_scaling) {
  SweepTerms t;
  t.T1 = r.T1;
  t.T2 = r.T2;
  t.K = r.K;
  t.KO = r.KO;
  t.passive = r.loop_type == kPassiveLoop;
  // With T1 = 0 a sample fails on the damping term before it needs K/T1.
  if (t.T1 != 0) t.K_over_T1 = t.K / t.T1;
  const double scale = closed_loop_scaling == 1 ? static_cast<double>(r.N) : 1.0;
  t.closed_loop_gain = scale * t.K_over_T1;
  const auto window = [](double centre) {
    return SweepTerms::Window{0.99 * centre, 1.01 * centre};
  };
  t.fn = window(r.WN);
  t.f1 = window(r.F1);
  t.f2 = window(r.F2);
  t.fx = window(r.FX);
  t.fr = window(r.FR);
  return t;
}

FrequencyResponse ResponseAt(const SweepTerms& t, float w_in) {
  const double w = w_in;
  FrequencyResponse out;
  const double lead = Sqrt(1.0 + (w * t.T2) * (w * t.T2));
  out.filter = Store(Div(t.KO * lead, Sqrt(1.0 + (w * t.KO * t.T1) * (w * t.KO * t.T1))));
  out.open_loop = Store(Div(t.K * out.filter, w));
  const double damping = Div(w * t.K * t.T2, t.T1);
  const double stiffness = t.K_over_T1 - w * w;
  const float den = Store(Sqrt(damping * damping + stiffness * stiffness));
  out.closed_loop = Store(Div(t.closed_loop_gain * lead, den));
  out.error = Store(Div(w * w, den));
  out.filter_db = Decibels(out.filter);
  out.open_loop_db = Decibels(out.open_loop);
  out.closed_loop_db = Decibels(out.closed_loop);
  out.error_db = Decibels(out.error);
  if (t.passive) {
    out.PHI = Store((std::atan(w * t.T2) - std::atan(w * t.T1)) * DEG);
  } else {
    out.PHI = Store(std::atan(w * t.T2) * DEG - 90.0);
  }
  return out;
}

FrequencyResponse ResponseAt(const DesignRecord& r, float w, float closed_loop_scaling) {
  return ResponseAt(SweepTermsOf(r, closed_loop_scaling), w);
}

Markers MarkersAt(const SweepTerms& t, float hz_in, float w_in) {
  const double hz = hz_in;
  const double w = w_in;
  return {Within(w, t.fn), Within(hz, t.f1), Within(hz, t.f2), Within(hz, t.fx), Within(hz, t.fr)};
}

Markers MarkersAt(const DesignRecord& r, float hz, float w) {
  return MarkersAt(SweepTermsOf(r, 0), hz, w);
}

namespace {

// 1 for a value that Store would refuse (not a number, or beyond a float
// once rounded to one), else 0: a count, so that the checks of a sample add
// up without a branch.
int Unstorable(float stored) {
  return std::fabs(stored) <= std::numeric_limits<float>::max() ? 0 : 1;
}

using SampleRow = std::array<float, kSweepSamples>;
using WideSampleRow = std::array<double, kSweepSamples>;

// The vector logarithm and arctangent lie within 3.5 units in the last place
// of the true value and the library's within 1, a few roundings follow: a
// dB value taken from them lies within 2^-48 of the library's (relative), a
// phase within 2^-41 degrees. When every number within the far wider slack
// below is stored as one and the same float, the library's value is stored
// as that float too; any other sample is computed again with the library.
constexpr double kDecibelSlack = 0x1p-40;  // relative
constexpr double kPhaseSlack = 0x1p-36;    // degrees

// 20*log10 of each magnitude, as Decibels computes it. The logarithms go
// first, all of them (four at a time where the processor can), so that they
// overlap; the checks and the scaling that follow are plain arithmetic over
// the whole row.
void DecibelsOfSweep(const SampleRow& magnitude, SampleRow& db, int& fails, bool wide) {
  WideSampleRow ln;
  if (wide) {
    vectors::Logarithms(magnitude.data(), ln.data(), ln.size());
  } else {
    for (std::size_t i = 0; i < ln.size(); ++i) ln[i] = std::log(static_cast<double>(magnitude[i]));
  }
  SampleRow low, high;
  for (std::size_t i = 0; i < ln.size(); ++i) {
    fails |= magnitude[i] > 0 ? 0 : 1;
    const double value = 20.0 * (ln[i] / std::log(10.0));
    db[i] = static_cast<float>(value);
    const double slack = std::fabs(value) * kDecibelSlack;
    low[i] = static_cast<float>(value - slack);
    high[i] = static_cast<float>(value + slack);
  }
  if (!wide) return;
  for (std::size_t i = 0; i < ln.size(); ++i) {
    // The logarithm of 1 is 0 exactly, where no relative slack holds.
    if (low[i] != high[i] || magnitude[i] == 1) {
      db[i] =
          static_cast<float>(20.0 * (std::log(static_cast<double>(magnitude[i])) / std::log(10.0)));
    }
  }
}

// PHI of each sample, as ResponseAt computes it, the arctangents first as the
// logarithms above.
void PhasesOfSweep(const SweepTerms& t, const SweepFrequencies& frequencies, SampleRow& PHI,
                   int& fails, bool wide) {
  WideSampleRow lead_angle, pole_angle;
  const auto angles = [&](double factor, WideSampleRow& angle) {
    if (wide) {
      vectors::Arctangents(frequencies.w.data(), factor, angle.data(), angle.size());
      return;
    }
    for (std::size_t i = 0; i < angle.size(); ++i) {
      angle[i] = std::atan(static_cast<double>(frequencies.w[i]) * factor);
    }
  };
  angles(t.T2, lead_angle);
  if (t.passive) angles(t.T1, pole_angle);
  SampleRow low, high;
  for (std::size_t i = 0; i < PHI.size(); ++i) {
    const double value =
        t.passive ? (lead_angle[i] - pole_angle[i]) * DEG : lead_angle[i] * DEG - 90.0;
    PHI[i] = static_cast<float>(value);
    low[i] = static_cast<float>(value - kPhaseSlack);
    high[i] = static_cast<float>(value + kPhaseSlack);
  }
  for (std::size_t i = 0; i < PHI.size(); ++i) fails |= Unstorable(PHI[i]);
  if (!wide) return;
  for (std::size_t i = 0; i < PHI.size(); ++i) {
    if (low[i] == high[i]) continue;
    const double w = frequencies.w[i];
    PHI[i] = static_cast<float>(t.passive ? (std::atan(w * t.T2) - std::atan(w * t.T1)) * DEG
                                          : std::atan(w * t.T2) * DEG - 90.0);
  }
}

}  // namespace

bool ResponsesOfSweep(const SweepTerms& t, const SweepFrequencies& frequencies, SweepResponses& out,
                      bool wide) {
  // Every sample fails on the damping term.
  if (t.T1 == 0) return false;
  SampleRow filter, open_loop, closed_loop, error;
  // The steps of ResponseAt, the checks of each step gathered into `fails`
  // instead of raised. A square root of a number that is not one, or a
  // quotient by zero, leaves a magnitude that Store refuses, so the checks
  // of the stored values cover theirs. No sample frequency is 0.
  int fails = 0;
  for (std::size_t i = 0; i < filter.size(); ++i) {
    const double w = frequencies.w[i];
    const double lead = std::sqrt(1.0 + (w * t.T2) * (w * t.T2));
    const double pole = std::sqrt(1.0 + (w * t.KO * t.T1) * (w * t.KO * t.T1));
    filter[i] = static_cast<float>((t.KO * lead) / pole);
    open_loop[i] = static_cast<float>((t.K * filter[i]) / w);
    const double damping = (w * t.K * t.T2) / t.T1;
    const double stiffness = t.K_over_T1 - w * w;
    const float den = static_cast<float>(std::sqrt(damping * damping + stiffness * stiffness));
    closed_loop[i] = static_cast<float>((t.closed_loop_gain * lead) / den);
    error[i] = static_cast<float>((w * w) / den);
    fails |= Unstorable(filter[i]) | Unstorable(open_loop[i]) | Unstorable(den) |
             Unstorable(closed_loop[i]) | Unstorable(error[i]);
  }
  SampleRow filter_db, open_loop_db, closed_loop_db, error_db, PHI;
  DecibelsOfSweep(filter, filter_db, fails, wide);
  DecibelsOfSweep(open_loop, open_loop_db, fails, wide);
  DecibelsOfSweep(closed_loop, closed_loop_db, fails, wide);
  DecibelsOfSweep(error, error_db, fails, wide);
  PhasesOfSweep(t, frequencies, PHI, fails, wide);
  if (fails != 0) return false;

  for (std::size_t i = 0; i < PHI.size(); ++i) {
    out.response[i] = {filter[i],       open_loop[i],      closed_loop[i], error[i], filter_db[i],
                       open_loop_db[i], closed_loop_db[i], error_db[i],    PHI[i]};
    const double hz = frequencies.hz[i];
    const double w = frequencies.w[i];
    out.markers[i] = {Within(w, t.fn), Within(hz, t.f1), Within(hz, t.f2), Within(hz, t.fx),
                      Within(hz, t.fr)};
  }
  return true;
}

namespace {

// The proof of SweepCannotFail for one design over the angular frequencies
// from w_low to w_high, every step taken whatever the steps before it gave
// and their answers joined at the end, so that a row of designs runs through
// it side by side in the processor's vectors. The answer is the one the
// proof stopping at its first failed test gives: no test traps, and a value
// formed from a failed one only joins an answer already false.
inline bool CannotFail(double T1, double T2, double K, double KO, double K_over_T1,
                       double closed_loop_gain, double w_low, double w_high) {
  // Bounds within these margins leave room for the roundings of each step
  // and for the stored filter and denominator that later steps take.
  constexpr double kHighest = std::numeric_limits<float>::max() / 4.0;
  constexpr double kLowest = 1e-37;  // a normal float, far above the smallest one
  // (The tests are joined with & rather than &&, which would branch.)
  const auto safe = [&](double low, double high) { return (low >= kLowest) & (high <= kHighest); };
  bool holds = (T1 != 0) & (KO > 0) & (K > 0) & (closed_loop_gain > 0);
  holds &= (w_low > 0) & (w_high >= w_low);
  const auto lead = [&](double w) { return std::sqrt(1.0 + (w * T2) * (w * T2)); };
  const auto filter = [&](double w) {
    return KO * lead(w) / std::sqrt(1.0 + (w * KO * T1) * (w * KO * T1));
  };
  // |F|^2 is a ratio of two linear functions of w^2, so monotone; |G| =
  // K*|F|/w falls with w.
  const double filter_at_low = filter(w_low);
  const double filter_at_high = filter(w_high);
  holds &= safe(std::min(filter_at_low, filter_at_high), std::max(filter_at_low, filter_at_high));
  holds &= safe(K * filter_at_high / w_high, K * filter_at_low / w_low);
  // DEN^2 = u*a^2 + (b - u)^2 with u = w^2: lowest at u = b - a^2/2.
  const double a = K * T2 / T1;
  const double b = K_over_T1;
  const double u_low = w_low * w_low;
  const double u_high = w_high * w_high;
  const auto den = [&](double u) { return std::sqrt(u * a * a + (b - u) * (b - u)); };
  // The stiffness term b - w^2 is computed with an error of about 2^-52
  // times b + w^2; while the damping term w*a stays far above that error,
  // a computed denominator is more than half the exact one.
  holds &= w_low * std::fabs(a) >= 1e-12 * (std::fabs(b) + u_high);
  // (std::clamp, written out: where the window is upside down the answer is
  // false already.)
  const double den_low = 0.5 * den(std::min(std::max(b - a * a / 2.0, u_low), u_high));
  const double den_high = std::max(den(u_low), den(u_high));
  holds &= safe(den_low, den_high);
  holds &=
      safe(closed_loop_gain * lead(w_low) / den_high, closed_loop_gain * lead(w_high) / den_low);
  holds &= safe(u_low / den_high, u_high / den_low);
  return holds;
}

// SweepsCannotFail's loop, inlined into a plain build and one for the
// processor's 256-bit vectors.
inline void CannotFailRow(std::size_t count, float KO, const SweepRow& row,
                          unsigned char* cannot_fail) {
  // The row's pointers held apart from the answers, which could otherwise
  // be stored over them (as bytes may be) and so be read again each design.
  const float* const T1s = row.T1;
  const float* const T2s = row.T2;
  const float* const Ks = row.K;
  const float* const w_lows = row.w_low;
  const float* const w_highs = row.w_high;
  for (std::size_t i = 0; i < count; ++i) {
    const double T1 = T1s[i];
    const double K = Ks[i];
    // As SweepTermsOf forms K/T1 and, unscaled, the closed-loop gain: 0
    // where T1 is 0. The quotient is formed either way and masked, so that
    // the loop does not branch.
    const std::uint64_t keep = T1 != 0 ? ~std::uint64_t{0} : 0;
    std::uint64_t bits = 0;
    const double quotient = K / T1;
    std::memcpy(&bits, &quotient, sizeof bits);
    bits &= keep;
    double K_over_T1 = 0;
    std::memcpy(&K_over_T1, &bits, sizeof bits);
    cannot_fail[i] =
        CannotFail(T1, T2s[i], K, KO, K_over_T1, K_over_T1, w_lows[i], w_highs[i]) ? 1 : 0;
  }
}

void PlainCannotFailRow(std::size_t count, float KO, const SweepRow& row,
                        unsigned char* cannot_fail) {
  CannotFailRow(count, KO, row, cannot_fail);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void WideCannotFailRow(std::size_t count, float KO,
                                                       const SweepRow& row,
                                                       unsigned char* cannot_fail) {
  CannotFailRow(count, KO, row, cannot_fail);
}
#endif

}  // namespace

bool SweepCannotFail(const SweepTerms& t, const SweepFrequencies& frequencies) {
  return CannotFail(t.T1, t.T2, t.K, t.KO, t.K_over_T1, t.closed_loop_gain, frequencies.w.front(),
                    frequencies.w.back());
}

void SweepsCannotFail(std::size_t count, float KO, const SweepRow& row,
                      unsigned char* cannot_fail) {
#if defined(__x86_64__)
  if (lanes::WideLanes()) return WideCannotFailRow(count, KO, row, cannot_fail);
#endif
  PlainCannotFailRow(count, KO, row, cannot_fail);
}

StepSample StepResponseAt(int sample, float DF) {
  return StepResponseAtTime(Store((sample - 1) / 48.0), DF);
}

StepSample StepResponseAtTime(float time_constants, float DF) {
  const double x = time_constants;
  const double z = DF;
  double a = 0;
  double b = 0;
  if (DF < 1) {
    const double root = Store(Sqrt(1.0 - z * z));
    const double decay = std::exp(-z * x);
    a = Div(1.0, root) * std::sin(root * x) * decay;
    b = (std::cos(root * x) - Div(z, root) * std::sin(root * x)) * decay;
  } else if (DF == 1) {
    a = x * std::exp(-x);
    b = (1.0 - x) * std::exp(-x);
  } else {
    const double root = Store(Sqrt(z * z - 1.0));
    const double decay = std::exp(-z * x);
    const double sinh = HypSin(root * x);
    const double cosh = HypCos(root * x);
    a = Div(1.0, root) * sinh * decay;
    b = (cosh - Div(z, root) * sinh) * decay;
  }
  return StepSample{Store(a * DEG), Store(b * DEG)};
}

int FrequencyStepRow(float A) {
  return detail::RoundRow(202.0 - A * 6283.0 / 1740.0);
}

int PhaseStepRow(float B) {
  return detail::RoundRow(202.0 - B * 6283.0 / 3010.0);
}

}  // namespace morva
