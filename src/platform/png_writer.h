#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// Writes an 8-bit RGB PNG of width x height pixels given row by row as
// 0xRRGGBB. Gives false and a one-line reason when the file cannot be made;
// a half-written file is removed.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace morva
