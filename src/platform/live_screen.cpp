/*
 * Works out what a live screen needs from the video memory: its title, whether the picture must be
 * redrawn, and where the cursor shows.
 */
#include "platform/live_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"

namespace morva {

// Padding bytes in a Cell could differ between equal cells and make memcmp report a false change.
static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

std::string ScreenTitle(const std::string& status, const std::string& hint) {
  std::string title = kScreenTitle;
  for (const std::string* part : {&status, &hint}) {
    if (!part->empty()) title += " - " + *part;
  }
  return title;
}

bool ShownVideo::Take(const Video& video) {
  bool changed = video.Mode() != mode_;
  mode_ = video.Mode();
  if (video.InGraphicsMode()) {
    const GraphicsScreen& g = video.Graphics();
    // The sizes are compared before memcmp, which would otherwise read past the end of pixels_
    // while it is still empty.
    if (changed || g.DisplayBackground() != background_ || pixels_.size() != g.Pixels().size() ||
        std::memcmp(pixels_.data(), g.Pixels().data(), pixels_.size()) != 0) {
      changed = true;
      pixels_ = g.Pixels();
      background_ = g.DisplayBackground();
    }
  } else {
    const TextScreen::Page& page = video.Text().Visible();
    if (changed || std::memcmp(text_.data(), page.data(), sizeof(page)) != 0) {
      changed = true;
      text_ = page;
    }
  }
  return changed;
}

VisibleCursor CursorOf(const Video& video) {
  const TextScreen& text = video.Text();
  if (video.InGraphicsMode() || !text.CursorVisible()) return {};
  VisibleCursor cursor;
  // Clamping keeps the position in the grid even when the text column has run past the last one.
  cursor.row = std::clamp(text.Row(), 1, TextScreen::kRows);
  cursor.column = std::clamp(text.Column(), 1, TextScreen::kColumns);
  cursor.rgb = kEgaPalette[AttributeForeground(text.At(cursor.row, cursor.column).attr)];
  return cursor;
}

}  // namespace morva
