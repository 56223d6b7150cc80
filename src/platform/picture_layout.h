#pragma once

#include "platform/graphics_screen.h"

namespace morva {

// The original monitor showed the 350 lines on a 4:3 tube, as tall as 480
// square pixels would be.
inline constexpr int kMonitorHeight = 480;

// Where the 640x350 picture goes in a window of a given size, in pixels: the
// largest picture of the screen's shape (or of the 4:3 shape of the original
// monitor) that fits, centred on black. It is drawn in two steps that keep
// its edges crisp: enlarged by nearest neighbour to the stage, the smallest
// whole multiple of 640x350 in each direction that covers the picture, and
// then shrunk smoothly (by less than half) to the picture's size, which
// blends the two colours of an edge over at most one pixel of the window.
// When the stage is the picture (a whole-number scale fits exactly), there
// is no smoothing.
struct PictureLayout {
  int x = 0;
  int y = 0;
  int width = GraphicsScreen::kWidth;
  int height = GraphicsScreen::kHeight;
  int stage_width = GraphicsScreen::kWidth;
  int stage_height = GraphicsScreen::kHeight;

  [[nodiscard]] bool Smoothed() const noexcept {
    return stage_width != width || stage_height != height;
  }
};

[[nodiscard]] PictureLayout LayOutPicture(int window_width, int window_height,
                                          bool aspect_4_3) noexcept;

}  // namespace morva
