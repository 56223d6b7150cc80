#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/glyphs.h"

namespace morva {
namespace {

bool IsBlank(const Glyph& g) {
  return std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
}

bool IsBlankCode(int code) {
  return code == 0 || code == 32 || code == 255;
}

TEST(Cp437Glyphs, VisibleCodesHaveTheirOwnGlyph) {
  // A face that borrows another character's glyph (a single-line corner for a
  // double-line one) or lacks a symbol shows up here as a blank or a twin.
  std::map<Glyph, int> first_code;
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_EQ(IsBlank(g), IsBlankCode(code)) << "code " << code;
    if (IsBlankCode(code)) continue;
    const auto [at, fresh] = first_code.emplace(g, code);
    EXPECT_TRUE(fresh) << "code " << code << " draws like code " << at->second;
  }
}

TEST(Cp437Glyphs, DoubleLineBoxCharactersDifferFromSingleLineOnes) {
  struct Pair {
    int double_line;
    int single_line;
  };
  const Pair pairs[] = {{201, 218}, {187, 191}, {200, 192}, {188, 217}, {205, 196}, {186, 179}};
  for (const auto& p : pairs) {
    EXPECT_NE(Cp437Glyph(p.double_line), Cp437Glyph(p.single_line))
        << "codes " << p.double_line << " and " << p.single_line;
  }
}

TEST(Cp437Glyphs, FrameLinesRunToTheCellEdges) {
  // Frames are drawn cell by cell; their lines must meet the neighbouring
  // cells or the box shows gaps.
  auto full_rows = [](int code) {
    int n = 0;
    for (std::uint8_t row : Cp437Glyph(code)) n += row == 0xFF;
    return n;
  };
  EXPECT_EQ(full_rows(196), 1);
  EXPECT_EQ(full_rows(205), 2);
  for (int code : {179, 186}) {
    const Glyph& g = Cp437Glyph(code);
    const std::uint8_t column_bits = g[0];
    EXPECT_NE(column_bits, 0) << "code " << code;
    for (std::uint8_t row : g) EXPECT_EQ(row, column_bits) << "code " << code;
  }
  EXPECT_EQ(__builtin_popcount(Cp437Glyph(186)[0]), 2 * __builtin_popcount(Cp437Glyph(179)[0]));
}

TEST(Cp437Glyphs, UnicodeOfCodes) {
  struct Case {
    int code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {15, U'\u263C'},  {31, U'\u25BC'},  {32, U' '},
      {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {158, U'\u20A7'},
      {179, U'\u2502'}, {186, U'\u2551'}, {201, U'\u2554'}, {219, U'\u2588'}, {224, U'\u03B1'},
      {225, U'\u00DF'}, {230, U'\u00B5'}, {249, U'\u2219'}, {250, U'\u00B7'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << "code " << c.code;
  }
}

}  // namespace
}  // namespace morva
