#include "design/phase_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "design/checked_math.h"
#include "design/constants.h"

namespace morva {

namespace {

// The piece whose points enclose `offset_hz` (the first or last one outside).
std::size_t PieceOf(const NoiseProfile& p, double offset_hz) {
  const auto& f = p.offset_hz;
  const auto above = std::upper_bound(f.begin(), f.end(), offset_hz);
  const std::size_t at = static_cast<std::size_t>(std::distance(f.begin(), above));
  return std::clamp<std::size_t>(at, 1, f.size() - 1) - 1;
}

// The exponent of the power law of piece i: L rises by slope*10 dB a decade.
double PieceExponent(const NoiseProfile& p, std::size_t i) {
  const double decades = std::log10(p.offset_hz[i + 1] / p.offset_hz[i]);
  return (p.dbc_per_hz[i + 1] - p.dbc_per_hz[i]) / (10.0 * decades);
}

// The integral of s0*(f/f0)^b from fa to fb: s0*f0*((fb/f0)^(b+1) -
// (fa/f0)^(b+1))/(b+1), written so that it stays exact as b tends to -1,
// where it becomes s0*f0*ln(fb/fa).
double PowerLawIntegral(double s0, double f0, double b, double fa, double fb) {
  const double p = b + 1.0;
  const double xa = std::log(fa / f0);
  const double d = std::log(fb / fa);
  const double pd = p * d;
  const double ratio = pd == 0.0 ? 1.0 : std::expm1(pd) / pd;
  return s0 * f0 * std::exp(p * xa) * d * ratio;
}

}  // namespace

std::optional<std::string> ProfileProblem(const NoiseProfile& p) {
  if (p.offset_hz.size() != p.dbc_per_hz.size()) {
    return "offsets and values differ in number";
  }
  if (p.offset_hz.size() < 2) return "a profile needs at least two points";
  for (std::size_t i = 0; i < p.offset_hz.size(); ++i) {
    if (!std::isfinite(p.offset_hz[i]) || !std::isfinite(p.dbc_per_hz[i])) {
      return "point " + std::to_string(i + 1) + " is not a finite number";
    }
    if (!(p.offset_hz[i] > 0))
      return "point " + std::to_string(i + 1) + " has an offset not above 0 Hz";
    if (i > 0 && !(p.offset_hz[i] > p.offset_hz[i - 1])) {
      return "point " + std::to_string(i + 1) + " has an offset not above the one before";
    }
  }
  return std::nullopt;
}

double ProfileStart(const NoiseProfile& p) {
  return p.offset_hz.front();
}
double ProfileEnd(const NoiseProfile& p) {
  return p.offset_hz.back();
}

double ProfileDbcAt(const NoiseProfile& p, double offset_hz) {
  const double f = std::clamp(offset_hz, ProfileStart(p), ProfileEnd(p));
  const std::size_t i = PieceOf(p, f);
  const double along =
      std::log10(f / p.offset_hz[i]) / std::log10(p.offset_hz[i + 1] / p.offset_hz[i]);
  return p.dbc_per_hz[i] + along * (p.dbc_per_hz[i + 1] - p.dbc_per_hz[i]);
}

double ProfileDensityAt(const NoiseProfile& p, double offset_hz) {
  return std::pow(10.0, ProfileDbcAt(p, offset_hz) / 10.0);
}

double IntegrateProfile(const NoiseProfile& p, double from_hz, double to_hz) {
  double sum = 0;
  if (!(to_hz > from_hz)) return sum;
  for (std::size_t i = PieceOf(p, from_hz); i + 1 < p.offset_hz.size(); ++i) {
    const double fa = std::max(from_hz, p.offset_hz[i]);
    const double fb = std::min(to_hz, p.offset_hz[i + 1]);
    if (fb > fa) {
      sum += PowerLawIntegral(std::pow(10.0, p.dbc_per_hz[i] / 10.0), p.offset_hz[i],
                              PieceExponent(p, i), fa, fb);
    }
    if (p.offset_hz[i + 1] >= to_hz) break;
  }
  return sum;
}

JitterFigures JitterOf(double ssb_power, double carrier_hz) {
  JitterFigures j;
  j.integrated_dbc = checked::Store(10.0 * checked::Log10(ssb_power));
  const double phase_rad = checked::Sqrt(2.0 * ssb_power);
  j.phase_rms_rad = checked::Store(phase_rad);
  j.phase_rms_deg = checked::Store(phase_rad * 180.0 / PI);
  j.jitter_s = checked::Store(checked::Div(phase_rad, 2.0 * PI * carrier_hz));
  return j;
}

std::optional<ProfileJitter> JitterOfProfile(const NoiseProfile& p, double carrier_hz,
                                             double from_hz, double to_hz) {
  ProfileJitter j;
  j.from_hz = std::max(from_hz, ProfileStart(p));
  j.to_hz = std::min(to_hz, ProfileEnd(p));
  j.cut = j.from_hz != from_hz || j.to_hz != to_hz;
  if (!(j.to_hz > j.from_hz)) return std::nullopt;
  j.ssb_power = IntegrateProfile(p, j.from_hz, j.to_hz);
  j.figures = JitterOf(j.ssb_power, carrier_hz);
  return j;
}

std::string JitterText(double seconds) {
  struct Unit {
    double scale;
    const char* word;
  };
  constexpr Unit kUnits[] = {{1e15, "fs"}, {1e12, "ps"}, {1e9, "ns"},
                             {1e6, "us"},  {1e3, "ms"},  {1, "s"}};
  const double size = std::fabs(seconds);
  char text[48];
  // Beyond the units (under a thousandth of a femtosecond, a thousand
  // seconds and more, or no number) with its power of ten, so that a tiny
  // jitter does not read as none and a huge one as a long row of digits.
  if (!(size == 0 || (size >= 0.9995e-18 && size < 999.95))) {
    std::snprintf(text, sizeof text, "%.3e s", seconds);
    return text;
  }
  std::size_t u = 0;
  while (u + 1 < std::size(kUnits) && size * kUnits[u].scale >= 999.95) ++u;
  const double value = seconds * kUnits[u].scale;
  // Four significant digits: the decimals left after the whole digits.
  const double whole = std::fabs(value);
  const int decimals = whole >= 99.995 ? 1 : whole >= 9.9995 ? 2 : 3;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, kUnits[u].word);
  return text;
}

}  // namespace morva
