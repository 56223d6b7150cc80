#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/text_screen.h"

namespace morva {

// The display adapter: which mode is current, and the memory of both modes.
// Mode numbers follow the PC's: 3 is the 80x25 colour text mode, 16 the
// 640x350 16-colour graphics mode.
class Video {
 public:
  static constexpr int kTextMode = 3;
  static constexpr int kGraphicsMode = 16;

  // Switching mode clears the screen of the new mode, as the adapter does.
  void SetTextMode();
  void SetGraphicsMode();

  int Mode() const { return mode_; }
  bool InGraphicsMode() const { return mode_ == kGraphicsMode; }

  TextScreen& Text() { return text_; }
  const TextScreen& Text() const { return text_; }
  GraphicsScreen& Graphics() { return graphics_; }
  const GraphicsScreen& Graphics() const { return graphics_; }

 private:
  int mode_ = kTextMode;
  TextScreen text_;
  GraphicsScreen graphics_;
};

// The 640x350 picture of the current mode as 0xRRGGBB pixels, row by row:
// what a window shows and what a snapshot saves. In text mode each cell is
// drawn 8x14 from the glyph table; the blinking cursor is not included.
std::vector<std::uint32_t> RenderPicture(const Video& video);

// The same picture as indices 0..15 into kEgaPalette, row by row: what a
// palette PNG stores without looking the colours up again.
std::vector<std::uint8_t> RenderIndices(const Video& video);

}  // namespace morva
