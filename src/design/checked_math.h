#pragma once

#include <cmath>
#include <limits>

#include "platform/run_error.h"

// Floating point on this machine does not trap, so the design and plot code
// go through these helpers: each raises the run-time error the original
// arithmetic raised at the same step.
namespace morva::checked {

// A quotient; a zero divisor raises 11 (division by zero).
inline double Div(double a, double b) {
  if (b == 0.0) Fail(err::kDivisionByZero);
  return a / b;
}

// Natural logarithm; an argument that is not positive raises 5.
inline double Log(double x) {
  if (!(x > 0.0)) Fail(err::kIllegalFunctionCall);
  return std::log(x);
}

// Common logarithm, as LOG(x)/LOG(10).
inline double Log10(double x) {
  return Log(x) / std::log(10.0);
}

// Square root; a negative argument raises 5.
inline double Sqrt(double x) {
  if (x < 0.0 || std::isnan(x)) Fail(err::kIllegalFunctionCall);
  return std::sqrt(x);
}

// e^x; a result beyond single precision raises 6 (overflow).
inline double Exp(double x) {
  const double r = std::exp(x);
  if (!(std::fabs(r) <= std::numeric_limits<float>::max())) Fail(err::kOverflow);
  return r;
}

// A power; a negative base with a fractional exponent raises 5, a result too
// large raises 6.
inline double Pow(double base, double exponent) {
  if (base < 0.0 && exponent != std::floor(exponent)) Fail(err::kIllegalFunctionCall);
  if (base == 0.0 && exponent < 0.0) Fail(err::kDivisionByZero);
  const double r = std::pow(base, exponent);
  if (!std::isfinite(r)) Fail(err::kOverflow);
  return r;
}

// Rounds a result to 32 bits as it is stored into the record; a value too
// large for a float (or not a number) raises 6 (overflow).
inline float Store(double x) {
  if (!(std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    // Values that round down to FLT_MAX are still representable.
    if (std::isfinite(x) && static_cast<float>(x) != std::numeric_limits<float>::infinity() &&
        static_cast<float>(x) != -std::numeric_limits<float>::infinity()) {
      return static_cast<float>(x);
    }
    Fail(err::kOverflow);
  }
  return static_cast<float>(x);
}

}  // namespace morva::checked
