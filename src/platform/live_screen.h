#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_screen.h"
#include "platform/video.h"

// What the window and the web page share: the two screens a person watches
// and types on while the program runs.
namespace morva {

// The PC keyboard buffer held a handful of keys; more than this waiting are
// dropped rather than piling up while the program is busy.
inline constexpr std::size_t kMaxQueuedKeys = 64;

// The window's or the page's title: the program's name, and beside it the
// status line while there is one, then the key hint while there is one.
inline constexpr char kScreenTitle[] = "MORVA";
[[nodiscard]] std::string ScreenTitle(const std::string& status, const std::string& hint = {});

// The video memory a screen last showed, so that its picture is drawn again
// only when the memory behind it changed.
class ShownVideo {
 public:
  // Notes the video as shown: true when it differs from the one noted before
  // (always the first time), when its picture must be drawn again.
  bool Take(const Video& video);

 private:
  int mode_ = -1;
  TextScreen::Page text_{};
  std::vector<std::uint8_t> pixels_;
  int background_ = -1;
};

// The blinking cursor as a screen draws it: an underline in the cell where
// the program waits for typed text, in the colour of the text in that cell
// (0xRRGGBB). Row and column are 0 when no cursor shows: in graphics mode, or
// while the program waits for no typed text.
struct VisibleCursor {
  int row = 0;
  int column = 0;
  std::uint32_t rgb = 0;
  bool operator==(const VisibleCursor&) const = default;
};
[[nodiscard]] VisibleCursor CursorOf(const Video& video);

}  // namespace morva
