/*
 * Checks the lookup of the display text for a loop type or a detector number, and of the column
 * that goes with a detector's text. An unknown detector gives an empty result.
 */
#include "design/captions.h"

#include <gtest/gtest.h>

#include "design/design_record.h"

namespace morva {
namespace {

TEST(Captions, DetectorCaptionsAndColumns) {
  struct Case {
    float type;
    const char* text;
    int column;
  };
  const Case cases[] = {
      {1, " Analog Sinewave Det ", 25},      {2, " Analog Triangular Det ", 24},
      {3, " Analog Sawtooth Det ", 25},      {4, " EX-OR Sequential P/F Det ", 22},
      {5, " JK M-S Flip Flop P/F Det ", 22}, {6, " Tri-State P/F Det ", 26},
  };
  for (const Case& c : cases) {
    const auto caption = DetectorCaptionOf(c.type);
    ASSERT_TRUE(caption) << "detector " << c.type;
    EXPECT_EQ(caption->text, c.text) << "detector " << c.type;
    EXPECT_EQ(caption->column, c.column) << "detector " << c.type;
  }
  // Detector numbers are floats and must match exactly: 1.5 has no caption and is not cut down to
  // 1.
  for (float type : {0.0f, 7.0f, -1.0f, 1.5f}) {
    EXPECT_FALSE(DetectorCaptionOf(type)) << "detector " << type;
  }
}

TEST(Captions, LoopWords) {
  EXPECT_EQ(LoopCaption(kActiveLoop), "  Active ");
  EXPECT_EQ(LoopCaption(kPassiveLoop), " Passive ");
}

}  // namespace
}  // namespace morva
