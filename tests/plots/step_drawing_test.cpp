/*
 * Checks the two text lines of the step plot, the lock-in time with its unit and the damping, at
 * their fixed widths.
 */
#include "plots/step_drawing.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

// The unit changes at exactly 1 mS and 1 S. A number with over three digits before the point gets
// a leading % and widens the text.
TEST(StepDrawing, LockinTimeInItsUnit) {
  const struct {
    float TL;
    const char* text;
  } cases[] = {
      {0.0005f, "     TL = 500.000 uS"},    {3.3581e-5f, "     TL =  33.581 uS"},
      {0.001f, "     TL =   1.000 mS"},     {0.25f, "     TL = 250.000 mS"},
      {1, "     TL =   1.000  S"},          {2.5f, "     TL =   2.500  S"},
      {250000, "     TL = %250000.000  S"},
  };
  for (const auto& c : cases) EXPECT_EQ(LockinTimeText(c.TL), c.text) << c.TL;
}

TEST(StepDrawing, DampingInItsField) {
  EXPECT_EQ(DampingText(0.707f), "Damping =   0.707");
  EXPECT_EQ(DampingText(0.6998014f), "Damping =   0.700");
  EXPECT_EQ(DampingText(12.5f), "Damping =  12.500");
  EXPECT_EQ(DampingText(1234.5f), "Damping = %1234.500");
}

}  // namespace
}  // namespace morva
