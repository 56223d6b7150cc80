#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics_screen.h"

namespace morva {

// The EGA colour number (0..15) closest to a 0xRRGGBB colour; of two equally
// close colours the lower number wins.
int NearestEgaColour(std::uint32_t rgb);

// Draws a saved 640x350 screen picture (a PNG such as a headless snapshot
// writes) over the whole graphics screen, each pixel as the nearest of the 16
// EGA colours. Gives false and a one-line reason for a file that cannot be
// read, is not a PNG or is of another size; the screen is then unchanged.
bool ReadScreenPicture(const std::string& path, GraphicsScreen& screen, std::string& error);

}  // namespace morva
