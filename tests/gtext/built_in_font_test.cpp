// The title font as an edition without font files carries it: the fonts
// drawn from the built font file, packed into bytes at build time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtext/raster_font.h"

namespace morva {
namespace {

// MORVA_BINARY_DIR has to be a string literal, since it is joined to the file name by literal
// concatenation.
const std::string kFontFile = MORVA_BINARY_DIR "/tmsrb.fon";

// EXPECT is used because ASSERT cannot return from a function that has a result. If the file does
// not open, the loop is skipped and the result is empty, which the callers' own ASSERTs then
// catch.
std::vector<RasterFont> DrawnFromTheFile() {
  FontFileProblem problem = FontFileProblem::kNone;
  const auto file = OpenFontFile(kFontFile, problem);
  EXPECT_TRUE(file) << kFontFile;
  std::vector<RasterFont> fonts;
  for (int i = 0; file && i < file->FontCount(); ++i) {
    fonts.emplace_back();
    EXPECT_TRUE(file->Draw(i, fonts.back())) << "font " << i + 1;
  }
  return fonts;
}

TEST(BuiltInTitleFont, HoldsTheFontsTheFileDraws) {
  const std::vector<RasterFont> drawn = DrawnFromTheFile();
  ASSERT_EQ(drawn.size(), 6u);
  const auto built_in = UnpackRasterFonts(BuiltInTitleFontBytes());
  ASSERT_TRUE(built_in);
  ASSERT_EQ(built_in->size(), drawn.size());
  for (std::size_t f = 0; f < drawn.size(); ++f) {
    EXPECT_EQ((*built_in)[f].height, drawn[f].height) << "font " << f + 1;
    // All 256 codes are compared, so a difference in a rarely used character also fails, and the
    // message gives the font and the code.
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ((*built_in)[f].chars[c], drawn[f].chars[c]) << "font " << f + 1 << " char " << c;
  }
}

TEST(BuiltInTitleFont, DamagedPackingsAreRefused) {
  const std::vector<std::uint8_t> good = PackRasterFonts(DrawnFromTheFile());
  // The undamaged bytes must unpack first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(UnpackRasterFonts(good));

  // Width, rows and pixel count agree with one another here, which leaves the excessive width as
  // the reason for refusal.
  RasterFont wide;
  wide.height = 10;
  wide.chars['A'].width = 256;  // wider than any font on the screen
  wide.chars['A'].rows = 1;
  wide.chars['A'].pixels.assign(256, 1);
  RasterFont flat;  // a cell without height

  // Returns a copy of the good packing with one byte replaced; at() throws if the position lies
  // outside it.
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b.at(at) = value;
    return b;
  };
  // The magic takes bytes 0 to 3 and the count begins at byte 4, so keeping five bytes cuts the
  // count short. Six fonts are packed, and writing 7 at byte 4 claims one more than the data
  // holds. One byte too few and one too many are both refused: the length must match exactly.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"magic only", {'R', 'F', 'N', 'T'}},
      {"wrong magic", with(0, 'X')},
      {"cut in the count", std::vector<std::uint8_t>(good.begin(), good.begin() + 5)},
      {"cut in a character", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"cut in the last pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"a byte left over",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"more fonts than packed", with(4, 7)},
      {"too many fonts", with(5, 1)},
      {"a glyph too wide", PackRasterFonts({wide})},
      {"a font without height", PackRasterFonts({flat})},
  };
  for (const auto& c : cases) EXPECT_FALSE(UnpackRasterFonts(c.bytes)) << c.what;
}

}  // namespace
}  // namespace morva
