#pragma once

#include <array>
#include <cstdint>

namespace morva {

// The 16 colours of the EGA palette as 0xRRGGBB, by colour number: black,
// blue, green, cyan, red, magenta, brown, white, then their bright forms
// (dark grey, light blue, ..., yellow, bright white).
inline constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace ega {

// The colour numbers by their names, in the palette's order. The names are
// plain ints, so a colour read from a setting or kept in a table is the same
// kind of value.
enum Colour : int {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kWhite,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kBrightWhite,
};

}  // namespace ega

// A text attribute holds the foreground in its low four bits and the
// background in the next three.
constexpr std::uint8_t MakeAttribute(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4));
}
constexpr int AttributeForeground(std::uint8_t attr) {
  return attr & 15;
}
constexpr int AttributeBackground(std::uint8_t attr) {
  return (attr >> 4) & 7;
}

}  // namespace morva
