#include "plots/response_model.h"

#include <algorithm>
#include <cmath>

#include "design/checked_math.h"
#include "design/constants.h"
#include "plots/hyperbolic.h"

namespace morva {

using checked::Div;
using checked::Log10;
using checked::Sqrt;
using checked::Store;

namespace {

float Decibels(float magnitude) {
  return Store(20.0 * Log10(magnitude));
}

bool Within(double value, double centre) {
  return 0.99 * centre <= value && value <= 1.01 * centre;
}

// Rows far off the screen are held at a distance that an int can carry, so
// that a value of any size gives a row that simply is not drawn.
int RoundRow(double y) {
  constexpr double kFar = 1 << 20;
  if (std::isnan(y)) return static_cast<int>(-kFar);
  return static_cast<int>(std::nearbyint(std::clamp(y, -kFar, kFar)));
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

FrequencyResponse ResponseAt(const DesignRecord& r, float w_in, float closed_loop_scaling) {
  const double w = w_in;
  const double t1 = r.T1;
  const double t2 = r.T2;
  const double k = r.K;
  const double ko = r.KO;
  FrequencyResponse out;
  const double lead = Sqrt(1.0 + (w * t2) * (w * t2));
  out.filter = Store(Div(ko * lead, Sqrt(1.0 + (w * ko * t1) * (w * ko * t1))));
  out.open_loop = Store(Div(k * out.filter, w));
  const double damping = Div(w * k * t2, t1);
  const double stiffness = Div(k, t1) - w * w;
  const float den = Store(Sqrt(damping * damping + stiffness * stiffness));
  const double scale = closed_loop_scaling == 1 ? static_cast<double>(r.N) : 1.0;
  out.closed_loop = Store(Div(scale * Div(k, t1) * lead, den));
  out.error = Store(Div(w * w, den));
  out.filter_db = Decibels(out.filter);
  out.open_loop_db = Decibels(out.open_loop);
  out.closed_loop_db = Decibels(out.closed_loop);
  out.error_db = Decibels(out.error);
  if (r.loop_type == kPassiveLoop) {
    out.PHI = Store((std::atan(w * t2) - std::atan(w * t1)) * DEG);
  } else {
    out.PHI = Store(std::atan(w * t2) * DEG - 90.0);
  }
  return out;
}

Markers MarkersAt(const DesignRecord& r, float hz, float w) {
  Markers m;
  m.fn = Within(w, r.WN);
  m.f1 = Within(hz, r.F1);
  m.f2 = Within(hz, r.F2);
  m.fx = Within(hz, r.FX);
  m.fr = Within(hz, r.FR);
  return m;
}

StepSample StepResponseAt(int sample, float DF) {
  const double x = Store((sample - 1) / 48.0);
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

int MagnitudeRow(float db, int vertical_offset, int magnitude_range) {
  return RoundRow(vertical_offset - Div(static_cast<double>(db) * 252.0, magnitude_range));
}

int PhaseMarginRow(float PHI) {
  return RoundRow(35.0 - PHI * 252.0 / 180.0);
}

int FrequencyStepRow(float A) {
  return RoundRow(202.0 - A * 6283.0 / 1740.0);
}

int PhaseStepRow(float B) {
  return RoundRow(202.0 - B * 6283.0 / 3010.0);
}

}  // namespace morva
