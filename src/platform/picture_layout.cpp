#include "platform/picture_layout.h"

#include <algorithm>

namespace morva {

namespace {

constexpr long kWidth = GraphicsScreen::kWidth;
constexpr long kHeight = GraphicsScreen::kHeight;

}  // namespace

PictureLayout LayOutPicture(int window_width, int window_height, bool aspect_4_3) noexcept {
  const long w_win = std::max(window_width, 1);
  const long h_win = std::max(window_height, 1);
  const long shape_h = aspect_4_3 ? kMonitorHeight : kHeight;
  PictureLayout layout;
  // The side that limits the picture gets the whole window; the other keeps
  // the shape, rounded down so that it fits.
  long w = w_win;
  long h = w_win * shape_h / kWidth;
  if (h > h_win) {
    h = h_win;
    w = h_win * kWidth / shape_h;
  }
  w = std::max(w, 1L);
  h = std::max(h, 1L);
  layout.width = static_cast<int>(w);
  layout.height = static_cast<int>(h);
  layout.x = static_cast<int>((w_win - w) / 2);
  layout.y = static_cast<int>((h_win - h) / 2);
  // The smallest whole multiple at least as large as the picture: shrinking
  // it by less than half blends each edge over at most one window pixel.
  layout.stage_width = static_cast<int>(kWidth * std::max((w + kWidth - 1) / kWidth, 1L));
  layout.stage_height = static_cast<int>(kHeight * std::max((h + kHeight - 1) / kHeight, 1L));
  return layout;
}

}  // namespace morva
