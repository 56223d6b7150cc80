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

// The colour of text itself (ink) and of the cell behind it (paper), each a
// colour number, of two types that are made only by name (Ink{ega::kYellow})
// so that a pair given the wrong way round, or as two bare numbers, does not
// compile.
struct Ink {
  constexpr explicit Ink(int colour_in) : colour(colour_in) {}
  int colour;
  constexpr bool operator==(const Ink&) const = default;
};
struct Paper {
  constexpr explicit Paper(int colour_in) : colour(colour_in) {}
  int colour;
  constexpr bool operator==(const Paper&) const = default;
};

// The colours text is written in: {Ink{...}, Paper{...}}, or by name
// {ink::kYellow, paper::kBlue} (below).
struct ColourPair {
  Ink ink;
  Paper paper;
  constexpr bool operator==(const ColourPair&) const = default;
};

// The colours by name as ink and as paper: {ink::kYellow, paper::kBlue}.
namespace ink {
inline constexpr Ink kBlack{ega::kBlack};
inline constexpr Ink kBlue{ega::kBlue};
inline constexpr Ink kGreen{ega::kGreen};
inline constexpr Ink kCyan{ega::kCyan};
inline constexpr Ink kRed{ega::kRed};
inline constexpr Ink kMagenta{ega::kMagenta};
inline constexpr Ink kBrown{ega::kBrown};
inline constexpr Ink kWhite{ega::kWhite};
inline constexpr Ink kDarkGrey{ega::kDarkGrey};
inline constexpr Ink kLightBlue{ega::kLightBlue};
inline constexpr Ink kLightGreen{ega::kLightGreen};
inline constexpr Ink kLightCyan{ega::kLightCyan};
inline constexpr Ink kLightRed{ega::kLightRed};
inline constexpr Ink kLightMagenta{ega::kLightMagenta};
inline constexpr Ink kYellow{ega::kYellow};
inline constexpr Ink kBrightWhite{ega::kBrightWhite};
}  // namespace ink
namespace paper {
inline constexpr Paper kBlack{ega::kBlack};
inline constexpr Paper kBlue{ega::kBlue};
inline constexpr Paper kGreen{ega::kGreen};
inline constexpr Paper kCyan{ega::kCyan};
inline constexpr Paper kRed{ega::kRed};
inline constexpr Paper kMagenta{ega::kMagenta};
inline constexpr Paper kBrown{ega::kBrown};
inline constexpr Paper kWhite{ega::kWhite};
inline constexpr Paper kDarkGrey{ega::kDarkGrey};
inline constexpr Paper kLightBlue{ega::kLightBlue};
inline constexpr Paper kLightGreen{ega::kLightGreen};
inline constexpr Paper kLightCyan{ega::kLightCyan};
inline constexpr Paper kLightRed{ega::kLightRed};
inline constexpr Paper kLightMagenta{ega::kLightMagenta};
inline constexpr Paper kYellow{ega::kYellow};
inline constexpr Paper kBrightWhite{ega::kBrightWhite};
}  // namespace paper

// A text attribute holds the ink in its low four bits and the paper in the
// next three.
constexpr std::uint8_t MakeAttribute(ColourPair colours) {
  return static_cast<std::uint8_t>((colours.ink.colour & 15) | ((colours.paper.colour & 7) << 4));
}
constexpr int AttributeForeground(std::uint8_t attr) {
  return attr & 15;
}
constexpr int AttributeBackground(std::uint8_t attr) {
  return (attr >> 4) & 7;
}

}  // namespace morva
