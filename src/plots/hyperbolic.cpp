#include "plots/hyperbolic.h"

#include <cmath>

#include "design/checked_math.h"

namespace morva {
namespace {

// 88.0296f is 88.02960205078125, just below ln(FLT_MAX / 2) = 88.029692:
// e^88.0296 is 1.701259e38, just below half the largest float (1.701412e38),
// and the clamped sine and cosine are 8.506295e37, a quarter of it.
constexpr float kClampedArgument = 88.0296f;

double Clamp(double x) {
  return x > 88.0 ? static_cast<double>(kClampedArgument) : x;
}

}  // namespace

float HypCos(double x) {
  const double a = Clamp(x);
  return checked::Store((checked::Exp(a) + checked::Exp(-a)) / 2.0);
}

float HypSin(double x) {
  const double a = Clamp(x);
  return checked::Store((checked::Exp(a) - checked::Exp(-a)) / 2.0);
}

}  // namespace morva
