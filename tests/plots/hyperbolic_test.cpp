#include "plots/hyperbolic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morva {
namespace {

TEST(Hyperbolic, ValuesAndTheClampAbove88) {
  struct Case {
    double x;
    double cosh, sinh;
  };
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

}  // namespace
}  // namespace morva
