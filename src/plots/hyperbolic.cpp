#include "plots/hyperbolic.h"

#include <cmath>

#include "design/checked_math.h"

namespace morva {
namespace {

// e^88.0296 / 2 is just below the largest single-precision value.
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
