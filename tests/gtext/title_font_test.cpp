// The built title font file, read straight with FreeType's raster font driver.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_WINFONTS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gtext/graphics_text.h"

namespace morva {
namespace {

// The path is joined by literal concatenation, so MORVA_BINARY_DIR has to be a macro holding a
// string literal.
const std::string kFontFile = MORVA_BINARY_DIR "/tmsrb.fon";
const std::string kBanner = "MORVA Version 2.00";

// FT_Done_FreeType also destroys the faces still open in the library, so a Face must go first.
// Both tests declare the Library before their faces, and reverse destruction order then frees each
// face once.
struct LibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// EXPECT is used because ASSERT can't return from a function with a result. After a failed start
// the handle is empty.
Library OpenLibrary() {
  FT_Library l = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&l), 0);
  return Library(l);
}

// Gives an empty Face when FreeType refuses the file or index, so callers assert on it before use.
Face OpenFace(FT_Library l, long index) {
  FT_Face f = nullptr;
  if (FT_New_Face(l, kFontFile.c_str(), index, &f) != 0) return nullptr;
  return Face(f);
}

TEST(TitleFont, OpensAsSixRasterFontsInSizeOrder) {
  Library library = OpenLibrary();
  // A negative index asks FreeType just to recognise the file and count its faces; glyphs need a
  // face opened by a real index.
  Face probe = OpenFace(library.get(), -1);
  ASSERT_TRUE(probe);
  ASSERT_EQ(probe->num_faces, 6);
  const int points[] = {8, 10, 12, 14, 18, 24};
  for (long i = 0; i < 6; ++i) {
    Face face = OpenFace(library.get(), i);
    ASSERT_TRUE(face) << "font " << i + 1;
    EXPECT_STREQ(FT_Get_Font_Format(face.get()), "Windows FNT") << "font " << i + 1;
    EXPECT_STREQ(face->family_name, "Tms Rmn") << "font " << i + 1;
    FT_WinFNT_HeaderRec header{};
    ASSERT_EQ(FT_Get_WinFNT_Header(face.get(), &header), 0) << "font " << i + 1;
    EXPECT_EQ(header.version, 0x0300) << "font " << i + 1;
    EXPECT_EQ(header.weight, 700) << "font " << i + 1;  // bold
    EXPECT_EQ(header.charset, FT_WinFNT_ID_CP1252) << "font " << i + 1;
    EXPECT_EQ(header.first_char, 32) << "font " << i + 1;
    EXPECT_EQ(header.last_char, 255) << "font " << i + 1;
    ASSERT_EQ(face->num_fixed_sizes, 1) << "font " << i + 1;
    // Sizes are in 64ths of a point, and adding 32 rounds to the nearest: 500 becomes 532 >> 6 =
    // 8.
    EXPECT_EQ((face->available_sizes[0].size + 32) >> 6, points[i]) << "font " << i + 1;
    ASSERT_GE(face->num_charmaps, 1) << "font " << i + 1;
    // FreeType selects a charmap by itself just when it finds a Unicode one, so the font's own is
    // set before characters are looked up.
    ASSERT_EQ(FT_Set_Charmap(face.get(), face->charmaps[0]), 0) << "font " << i + 1;
    ASSERT_EQ(FT_Select_Size(face.get(), 0), 0) << "font " << i + 1;
    for (char c : kBanner) {
      const FT_UInt glyph = FT_Get_Char_Index(face.get(), static_cast<unsigned char>(c));
      ASSERT_NE(glyph, 0u) << "font " << i + 1 << " char " << c;
      ASSERT_EQ(FT_Load_Glyph(face.get(), glyph, FT_LOAD_RENDER), 0)
          << "font " << i + 1 << " char " << c;
      const FT_Bitmap& bm = face->glyph->bitmap;
      EXPECT_GT(face->glyph->advance.x, 0) << "font " << i + 1 << " char " << c;
      // A blank must load and advance the pen yet leave each bitmap byte zero; other characters
      // need at least one bit set.
      bool ink = false;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (int b = 0; b < bm.pitch; ++b) ink |= bm.buffer[r * bm.pitch + b] != 0;
      EXPECT_EQ(ink, c != ' ') << "font " << i + 1 << " char " << c;
    }
  }
}

// The facility's pixels against the glyph bitmaps the driver gives.
TEST(TitleFont, FacilityDrawsTheGlyphsOfTheFile) {
  Library library = OpenLibrary();
  GraphicsText text;
  text.SetFontCapacity(6, 6);
  text.RegisterFontFile(kFontFile);
  text.LoadFontSet("n1 / n2 / n3 /n4 / n5 / n6");
  const std::string samples[] = {kBanner, "Select a Menu Item", "Circuit Description",
                                 "\xC0\xC9\xD1\xE7\xFF\xA9\x80\x99 fijW"};
  // The facility counts fonts from 1 and FreeType counts faces from 0.
  for (int font = 1; font <= 6; ++font) {
    Face face = OpenFace(library.get(), font - 1);
    ASSERT_TRUE(face);
    ASSERT_EQ(FT_Set_Charmap(face.get(), face->charmaps[0]), 0);
    ASSERT_EQ(FT_Select_Size(face.get(), 0), 0);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    text.UseFont(font);
    for (const std::string& s : samples) {
      GraphicsScreen expected;
      int pen = 20;
      const int top = 30;
      // Unsigned bytes keep \xC0 as 192; a signed char would turn it into a negative code.
      for (unsigned char c : s) {
        ASSERT_EQ(FT_Load_Glyph(face.get(), FT_Get_Char_Index(face.get(), c), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        // Rows are packed one bit a pixel, leftmost in the high bit: x = 10 tests byte 1 with mask
        // 0x20. With ascent 12 and bitmap_top 9, the first row lands at 30 + 12 - 9 = 33.
        for (unsigned r = 0; r < slot->bitmap.rows; ++r)
          for (unsigned x = 0; x < slot->bitmap.width; ++x)
            if (slot->bitmap.buffer[r * slot->bitmap.pitch + x / 8] & (0x80 >> (x % 8)))
              expected.SetPixel(pen + slot->bitmap_left + static_cast<int>(x),
                                top + ascent - slot->bitmap_top + static_cast<int>(r), 10);
        pen += static_cast<int>(slot->advance.x >> 6);
      }
      GraphicsScreen drawn;
      text.SetTextInk(10);
      // The return value is the summed advance, hence the start column is taken off the pen.
      EXPECT_EQ(text.DrawFontText(drawn, 20, top, s), pen - 20) << "font " << font << " " << s;
      EXPECT_EQ(drawn.Pixels(), expected.Pixels()) << "font " << font << " " << s;
    }
  }
}

}  // namespace
}  // namespace morva
