#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// The bytes of a PNG of width x height pixels given row by row as 0xRRGGBB:
// a palette picture of 4 bits a pixel when it has at most 16 colours (as
// every screen picture has), of 8 bits when it has at most 256, else 8-bit
// RGB. Gives false and a one-line reason when it cannot be made.
bool EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, std::string& bytes,
               std::string& error);

// Writes such a PNG, replacing the file only when the whole picture is
// written (as ReplaceFile does). Gives false and a one-line reason when the
// file cannot be made; the old file then stays as it was.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace morva
