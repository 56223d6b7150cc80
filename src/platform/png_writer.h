#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// Writes a PNG of width x height pixels given row by row as 0xRRGGBB: a
// palette picture of 4 bits a pixel when it has at most 16 colours (as
// every screen picture has), of 8 bits when it has at most 256, else 8-bit
// RGB. Gives false and a one-line reason when the file cannot be made; a
// half-written file is removed.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace morva
