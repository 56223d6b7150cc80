/*
 * Checks the single-precision hyperbolic functions against the standard library, including the
 * limit on large positive arguments and the overflow error for large negative ones.
 */
#include "plots/hyperbolic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/run_error.h"

namespace morva {
namespace {

TEST(Hyperbolic, ValuesAndTheClampAbove88) {
  struct Case {
    double x;
    double cosh, sinh;
  };
  // Arguments above 88 are replaced by this value, not by 88, so the result steps up slightly at
  // the limit. e^88.03 is about 1.7E38 and still fits a float.
  const double clamped = 88.02960205078125;
  const Case cases[] = {
      {0, 1, 0},
      {1, std::cosh(1.0), std::sinh(1.0)},
      {-2, std::cosh(2.0), -std::sinh(2.0)},
      {88, std::cosh(88.0), std::sinh(88.0)},
      {88.001, std::cosh(clamped), std::sinh(clamped)},
      {1000, std::cosh(clamped), std::sinh(clamped)},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(HypCos(c.x), static_cast<float>(c.cosh)) << "x " << c.x;
    EXPECT_FLOAT_EQ(HypSin(c.x), static_cast<float>(c.sinh)) << "x " << c.x;
    EXPECT_TRUE(std::isfinite(HypCos(c.x))) << "x " << c.x;
  }
}

// The clamp covers large positive arguments only: a negative one is finite
// while e^-x fits a float, and an overflow beyond.
TEST(Hyperbolic, NegativeArgumentsAreNotClamped) {
  EXPECT_FLOAT_EQ(HypCos(-88.5), static_cast<float>(std::cosh(88.5)));
  EXPECT_FLOAT_EQ(HypSin(-88.5), static_cast<float>(-std::sinh(88.5)));
  // The largest float is about e^88.72. At -88.73 the cosine itself, half of e^88.73, would fit,
  // but the exponential does not.
  for (const double x : {-88.73, -89.0, -1000.0}) {
    for (float (*f)(double) : {HypCos, HypSin}) {
      try {
        (void)f(x);
        ADD_FAILURE() << "no error at x " << x;
      } catch (const RunError& error) {
        EXPECT_EQ(error.code, err::kOverflow) << "x " << x;
      }
    }
  }
}

}  // namespace
}  // namespace morva
