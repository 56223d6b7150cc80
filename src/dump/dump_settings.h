#pragma once

#include <cstdint>

namespace morva {

// The ten screen-dump settings, read from DISPLAY.CFG at start-up.
struct DumpSettings {
  std::int16_t PrinterKind = 0;  // encoder 0..5; any other value runs kind 0
  std::int16_t PrinterPort = 0;  // 0 LPT1, 1 LPT2
  std::int16_t PrinterMode = 0;  // density or resolution index of the kind
  float XScale = 0;              // printer dots per screen pixel across
  float YScale = 0;              // printer dots per screen pixel down
  std::int16_t InvertDots = 0;   // non-zero: dots where the screen is background
  std::int16_t RotateImage = 0;  // exactly 1: turned by 90 degrees
  std::int16_t NoFormFeed = 0;   // 0: a form feed ends the dump
  std::int16_t ScreenMaxX = 0;   // highest x printed
  std::int16_t ScreenMaxY = 0;   // highest y printed
};

}  // namespace morva
