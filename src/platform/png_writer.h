#pragma once

#include <array>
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

// The bytes of a 4-bit palette PNG of width x height indices 0..15 into
// `palette` (0xRRGGBB), row by row: a screen picture as RenderIndices gives
// it, with no colour looked up again.
bool EncodePalettePng(int width, int height, const std::vector<std::uint8_t>& indices,
                      const std::array<std::uint32_t, 16>& palette, std::string& bytes,
                      std::string& error);

// Writes such a PNG as WritePng does.
bool WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& indices,
                     const std::array<std::uint32_t, 16>& palette, std::string& error);

}  // namespace morva
