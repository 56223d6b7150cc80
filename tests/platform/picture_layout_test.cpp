// Where the picture goes in a window of any size: the largest that fits,
// centred, and smoothed only from a whole-number enlargement.

#include "platform/picture_layout.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

TEST(PictureLayout, LargestFitCentredFromAWholeMultiple) {
  const struct {
    int window_width, window_height;
    bool aspect;
    PictureLayout want;
  } cases[] = {
      // Whole-number scales fill the window exactly: nearest neighbour only.
      {640, 350, false, {0, 0, 640, 350, 640, 350}},
      {1280, 700, false, {0, 0, 1280, 700, 1280, 700}},
      {1920, 1080, false, {0, 15, 1920, 1050, 1920, 1050}},
      // Ten pixels short of 2x: nearly the whole window, not a quarter.
      {1270, 690, false, {4, 0, 1261, 690, 640, 350}},
      {1300, 720, false, {0, 5, 1300, 710, 1280, 700}},
      // The 4:3 shape: 480 lines' height for 350 screen lines.
      {1280, 960, true, {0, 0, 1280, 960, 1280, 700}},
      {1920, 1080, true, {240, 0, 1440, 1080, 1280, 1050}},
      {640, 480, true, {0, 0, 640, 480, 640, 350}},
      // Smaller than the screen (a desktop that ignores the minimum size):
      // still the whole picture, shrunk.
      {320, 400, false, {0, 112, 320, 175, 640, 350}},
      {0, 0, false, {0, 0, 1, 1, 640, 350}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.window_width << "x" << c.window_height << (c.aspect ? " 4:3" : ""));
    const PictureLayout got = LayOutPicture(c.window_width, c.window_height, c.aspect);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.stage_width, c.want.stage_width);
    EXPECT_EQ(got.stage_height, c.want.stage_height);
  }
}

}  // namespace
}  // namespace morva
