#pragma once

#include <array>
#include <cstdint>

namespace morva {

// One 8x14 character cell: 14 rows, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 14>;

// The code page 437 glyph of a character code, from the table built at build
// time from Debian's console fonts.
const Glyph& Cp437Glyph(std::uint8_t code);

// The Unicode code point that a code page 437 character stands for (code 0
// stands for a blank).
char32_t Cp437ToUnicode(std::uint8_t code);

}  // namespace morva
