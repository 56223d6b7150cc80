// Where the picture goes in a window of any size: the largest that fits,
// centred, and shrunk smoothly from the whole-number enlargement just
// larger than it.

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
      {1270, 690, false, {4, 0, 1261, 690, 1280, 700}},
      {1300, 720, false, {0, 5, 1300, 710, 1920, 1050}},
      {700, 400, false, {0, 9, 700, 382, 1280, 700}},
      // The 4:3 shape: 480 lines' height for 350 screen lines.
      {1280, 960, true, {0, 0, 1280, 960, 1280, 1050}},
      {1920, 1080, true, {240, 0, 1440, 1080, 1920, 1400}},
      {640, 480, true, {0, 0, 640, 480, 640, 700}},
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

// However large the window, the stage covers the picture and is less than
// twice its size either way (one window pixel takes at most two stage
// pixels, so no edge is blended over more than one window pixel), and it
// is a whole multiple of the screen.
TEST(PictureLayout, TheStageIsShrunkByLessThanHalf) {
  for (bool aspect : {false, true}) {
    for (int width = 640; width <= 4000; width += 7) {
      for (int height = 350; height <= 2500; height += 13) {
        const PictureLayout got = LayOutPicture(width, height, aspect);
        SCOPED_TRACE(::testing::Message() << width << "x" << height << (aspect ? " 4:3" : ""));
        ASSERT_EQ(got.stage_width % 640, 0);
        ASSERT_EQ(got.stage_height % 350, 0);
        ASSERT_GE(got.stage_width, got.width);
        ASSERT_GE(got.stage_height, got.height);
        ASSERT_LT(got.stage_width, 2 * got.width);
        ASSERT_LT(got.stage_height, 2 * got.height);
      }
    }
  }
}

}  // namespace
}  // namespace morva
