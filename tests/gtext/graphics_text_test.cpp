/*
 * Exercises the text facility in the order a program uses it: set the capacity, register a font
 * file, load a font set by number, choose a font and ink, then draw on a GraphicsScreen.
 * Registered and loaded fonts are two separate lists, both numbered from 1, and the tests check
 * what each call does to them and to the current font. Drawing is judged by comparing pixels,
 * usually with a reference screen drawn by the same facility. Further tests feed it missing,
 * unusable and randomly damaged files, and check where FindFontFile looks.
 */
#include "gtext/graphics_text.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

const std::string kFontFile = MORVA_BINARY_DIR "/tmsrb.fon";
// The uneven blanks around the slashes are part of the test: the set must load just like the
// tightly written form in FontSetTexts.
const std::string kTitleSet = "n1 / n2 / n3 /n4 / n5 / n6";

// A file that cannot be opened gives an empty vector, so callers check the size before they use
// offsets into it.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch directory of its own for each test, removed afterwards.
class ScratchDir : public testing::TempDir {
 public:
  ScratchDir() : TempDir("morva-gtext") {}
  // Writes the bytes to a file of that name and returns the file's path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = Typed(name);
    // The base class must be named here, because this class's own Write hides the inherited one
    // and takes bytes, not a string.
    TempDir::Write(name, std::string(bytes.begin(), bytes.end()));
    return file;
  }
};

// The facility as the title screen sets it up.
void SetUpTitleFonts(GraphicsText& text) {
  // The capacity comes first because setting it drops whatever was registered or loaded before.
  // Its two numbers limit the registered and the loaded fonts, in that order.
  text.SetFontCapacity(6, 6);
  text.RegisterFontFile(kFontFile);
  text.LoadFontSet(kTitleSet);
}

// The heights of the six fonts of the file, in file order.
std::vector<int> FileHeights() {
  // The title set names the fonts from 1 to 6 in turn, so loaded number n is also number n in the
  // file, and its height ends up at index n - 1.
  GraphicsText text;
  SetUpTitleFonts(text);
  std::vector<int> heights;
  for (int n = 1; n <= text.LoadedCount(); ++n) heights.push_back(text.FontHeight(n));
  return heights;
}

std::vector<int> LoadedHeights(const GraphicsText& text) {
  std::vector<int> heights;
  for (int n = 1; n <= text.LoadedCount(); ++n) heights.push_back(text.FontHeight(n));
  return heights;
}

// Reads two bytes with the low one first: 0x08 followed by 0x80 gives 0x8008. A position past the
// end throws instead of reading outside the vector.
unsigned Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8;
}

struct Piece {
  std::size_t offset;
  std::size_t length;
};

// Where the font resources lie in a font file: the resource table starts
// with the alignment shift, then the font directory type with its one entry,
// then the font type with one entry per font.
std::vector<Piece> FontResources(const std::vector<std::uint8_t>& file) {
  // The word at 0x3C gives the start of the New Executable header, and the word at 0x24 in that
  // header gives the resource table relative to it.
  const std::size_t ne = Le16(file, 0x3C);
  const std::size_t table = ne + Le16(file, ne + 0x24);
  const unsigned shift = Le16(file, table);
  // Skips the 2-byte shift, the 8-byte header of the font directory type and its single 12-byte
  // entry. This holds only for a file laid out in that order, which the check of the type number
  // confirms.
  const std::size_t font_type = table + 2 + 8 + 12;
  EXPECT_EQ(Le16(file, font_type), 0x8008u);
  std::vector<Piece> pieces;
  for (unsigned i = 0; i < Le16(file, font_type + 2); ++i) {
    // Entries follow the 8-byte type header at 12 bytes each and begin with offset and length,
    // both counted in units of 1 << shift. With a shift of 4, for example, an offset word of 0x20
    // means byte 0x200.
    const std::size_t entry = font_type + 8 + 12 * i;
    pieces.push_back(
        {std::size_t{Le16(file, entry)} << shift, std::size_t{Le16(file, entry + 2)} << shift});
  }
  return pieces;
}

// Comparing the count for colour 0 with the full screen size is how the tests below prove that
// nothing was drawn.
int CountColour(const GraphicsScreen& g, int colour) {
  int n = 0;
  for (std::uint8_t p : g.Pixels()) n += p == colour;
  return n;
}

TEST(GraphicsText, FileHoldsSixFontsSmallestFirst) {
  GraphicsText text;
  text.SetFontCapacity(6, 6);
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 6);
  EXPECT_EQ(text.LoadFontSet(kTitleSet), 6);
  EXPECT_EQ(text.CurrentFont(), 1);
  EXPECT_EQ(text.LastError(), GraphicsText::Error::kNone);
  const std::vector<int> heights = LoadedHeights(text);
  // The strict increase checked below also means that no two heights are equal, which lets later
  // tests recognise a font by its height alone.
  ASSERT_EQ(heights.size(), 6u);
  for (std::size_t i = 1; i < heights.size(); ++i)
    EXPECT_LT(heights[i - 1], heights[i]) << "fonts " << i << " and " << i + 1;
}

TEST(GraphicsText, CapacityOfZeroOrBelowChangesNothing) {
  const int refused[][2] = {{0, 6}, {6, 0}, {-1, 6}, {6, -1}, {0, 0}, {INT_MIN, INT_MIN}};
  for (const auto& c : refused) {
    GraphicsText text;
    SetUpTitleFonts(text);
    // Font 4 is neither the first font nor none, so a refused call that reset the selection would
    // show.
    text.UseFont(4);
    text.SetFontCapacity(c[0], c[1]);
    EXPECT_EQ(text.LastError(), GraphicsText::Error::kBadCapacity) << c[0] << ", " << c[1];
    EXPECT_EQ(text.RegisteredCount(), 6) << c[0] << ", " << c[1];
    EXPECT_EQ(text.LoadedCount(), 6) << c[0] << ", " << c[1];
    EXPECT_EQ(text.CurrentFont(), 4) << c[0] << ", " << c[1];
    GraphicsScreen g;
    EXPECT_GT(text.DrawFontText(g, 10, 10, "F1"), 0) << c[0] << ", " << c[1];
  }
}

TEST(GraphicsText, CapacityDropsEarlierFontsAndLimitsNewOnes) {
  GraphicsText text;
  SetUpTitleFonts(text);
  // Even setting the same capacity again empties both lists.
  text.SetFontCapacity(6, 6);
  EXPECT_EQ(text.RegisteredCount(), 0);
  EXPECT_EQ(text.LoadedCount(), 0);
  GraphicsScreen g;
  EXPECT_EQ(text.DrawFontText(g, 10, 10, "F1"), 0);
  EXPECT_EQ(CountColour(g, 0), GraphicsScreen::kWidth * GraphicsScreen::kHeight);

  text.SetFontCapacity(3, 2);
  // The file has six fonts but there is room for three: registration takes as many as fit and
  // returns that number, and a further try gets 0.
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 3);
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 0);  // full
  // Three fonts are named and registered, but the second capacity number lets only two be loaded.
  EXPECT_EQ(text.LoadFontSet("n1/n2/n3"), 2);
  EXPECT_EQ(text.LoadFontSet("n4"), 0);  // only three registered

  // A second file's fonts follow the first's.
  text.SetFontCapacity(12, 12);
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 6);
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 6);
  // The second copy of the file takes numbers 7 to 12, so n6 and n12 are the same font from either
  // copy and must have equal heights.
  EXPECT_EQ(text.LoadFontSet("n6/n12"), 2);
  EXPECT_EQ(text.FontHeight(1), text.FontHeight(2));
}

TEST(GraphicsText, FontSetTexts) {
  const std::vector<int> file = FileHeights();
  ASSERT_EQ(file.size(), 6u);
  struct Case {
    const char* font_set;
    std::vector<int> fonts;  // registered numbers that get loaded, in order
    bool clean;              // no part refused
  };
  // Case of the n and blanks or tabs do not matter, even between the n and its number, and a font
  // may be named twice. A refused part is skipped and the others still load in their order, but
  // the error remains set. Numbers outside the registered range, trailing letters, a number too
  // long for an int and an empty text are all refused.
  const Case cases[] = {
      {"n1 / n2 / n3 /n4 / n5 / n6", {1, 2, 3, 4, 5, 6}, true},
      {"n1/n2/n3/n4/n5/n6", {1, 2, 3, 4, 5, 6}, true},
      {"N6 / n1", {6, 1}, true},
      {"  n 4  ", {4}, true},
      {"\tN2\t/\tn2", {2, 2}, true},
      {"n3 / x1 / n2", {3, 2}, false},
      {"n1 // n2", {1, 2}, false},
      {"n7", {}, false},
      {"n0", {}, false},
      {"n-1", {}, false},
      {"n1a", {}, false},
      {"n", {}, false},
      {"1", {}, false},
      {"", {}, false},
      {"n99999999999999999999", {}, false},
      {"n1/n2/n3/n4/n5/n6/n1", {1, 2, 3, 4, 5, 6}, false},  // one more than the capacity
  };
  for (const auto& c : cases) {
    GraphicsText text;
    text.SetFontCapacity(6, 6);
    text.RegisterFontFile(kFontFile);
    const int loaded = text.LoadFontSet(c.font_set);
    std::vector<int> expected;
    // Registered numbers start at 1 and the vector at 0, hence n - 1.
    for (int n : c.fonts) expected.push_back(file[n - 1]);
    EXPECT_EQ(loaded, static_cast<int>(c.fonts.size())) << '"' << c.font_set << '"';
    EXPECT_EQ(LoadedHeights(text), expected) << '"' << c.font_set << '"';
    EXPECT_EQ(text.LastError() == GraphicsText::Error::kNone, c.clean) << '"' << c.font_set << '"';
    // A successful load selects its first font; with nothing loaded the current font is 0.
    EXPECT_EQ(text.CurrentFont(), c.fonts.empty() ? 0 : 1) << '"' << c.font_set << '"';
  }
}

TEST(GraphicsText, LoadingReplacesTheLoadedFonts) {
  GraphicsText text;
  SetUpTitleFonts(text);
  // Moves away from font 1 first, so that the selection seen after the load comes from the load
  // itself.
  text.UseFont(5);
  EXPECT_EQ(text.LoadFontSet("n2"), 1);
  EXPECT_EQ(text.CurrentFont(), 1);
  EXPECT_EQ(text.FontHeight(1), FileHeights()[1]);
}

TEST(GraphicsText, UseFontWrapsRound) {
  struct Case {
    const char* font_set;
    int asked;
    int selected;
  };
  // From 1 upwards the choice is (asked - 1) % loaded + 1: with six fonts, 7 gives 6 % 6 + 1 = 1
  // and 12 gives 11 % 6 + 1 = 6. Zero and negative numbers give font 1 and do not wrap backwards.
  // INT_MAX also comes to 1, since 2147483646 is divisible by 6.
  const Case cases[] = {
      {kTitleSet.c_str(), 1, 1},       {kTitleSet.c_str(), 4, 4},
      {kTitleSet.c_str(), 6, 6},       {kTitleSet.c_str(), 7, 1},
      {kTitleSet.c_str(), 12, 6},      {kTitleSet.c_str(), 13, 1},
      {kTitleSet.c_str(), 0, 1},       {kTitleSet.c_str(), -5, 1},
      {kTitleSet.c_str(), INT_MIN, 1}, {kTitleSet.c_str(), INT_MAX, (INT_MAX - 1) % 6 + 1},
      {"n1/n2/n3/n4", 5, 1},           {"n1/n2/n3/n4", 6, 2},
      {"n1/n2/n3/n4", 9, 1},           {"n3", 6, 1},
  };
  for (const auto& c : cases) {
    GraphicsText text;
    text.SetFontCapacity(6, 6);
    text.RegisterFontFile(kFontFile);
    text.LoadFontSet(c.font_set);
    // No case expects font 3, so with three or more fonts loaded a call that did nothing would be
    // noticed.
    text.UseFont(3);  // somewhere else first
    text.UseFont(c.asked);
    EXPECT_EQ(text.CurrentFont(), c.selected) << c.font_set << " UseFont " << c.asked;
  }
}

TEST(GraphicsText, TextInk) {
  struct Case {
    int colour;
    int ink;
  };
  // The ink is the magnitude of the colour modulo 16: -4 gives 4, 16 gives 0 and -17 gives 1.
  // INT_MIN has no positive counterpart in an int, but its magnitude is a multiple of 16 and must
  // come out as 0.
  const Case cases[] = {{0, 0},  {4, 4},    {8, 8},  {10, 10}, {14, 14},    {15, 15},
                        {-4, 4}, {-15, 15}, {16, 0}, {-17, 1}, {INT_MIN, 0}};
  for (const auto& c : cases) {
    GraphicsText text;
    SetUpTitleFonts(text);
    text.SetTextInk(c.colour);
    EXPECT_EQ(text.TextInk(), c.ink) << "colour " << c.colour;
    GraphicsScreen g;
    // The background is filled with a colour other than the ink, so that pixels in the ink can
    // only come from the text. On a blank screen, ink 0 could not be told from the background.
    g.Rectangle(0, 0, 639, 349, c.ink == 5 ? 6 : 5, true);
    text.DrawFontText(g, 20, 20, "M");
    EXPECT_GT(CountColour(g, c.ink), 0) << "colour " << c.colour;
  }
}

// Draws text in colour 15 on a blank screen, for comparing pixels with.
GraphicsScreen Reference(GraphicsText& text, float x, float y, std::string_view s) {
  GraphicsScreen g;
  // This changes the caller's object and is not undone: the ink stays 15 until the caller sets
  // another.
  text.SetTextInk(15);
  text.DrawFontText(g, x, y, s);
  return g;
}

TEST(GraphicsText, DrawingPaintsOnlyTheSetPixelsInTheInk) {
  GraphicsText text;
  SetUpTitleFonts(text);
  for (int font : {4, 6}) {
    text.UseFont(font);
    const GraphicsScreen ref = Reference(text, 187, 110, "MORVA Version 2.00");
    ASSERT_GT(CountColour(ref, 15), 0) << "font " << font;

    GraphicsScreen g;
    g.Rectangle(0, 0, 639, 349, 6, true);
    // Needed after Reference, which left the ink at 15.
    text.SetTextInk(14);
    text.DrawFontText(g, 187, 110, "MORVA Version 2.00");
    // Where the reference has ink this screen must show 14, and everywhere else the fill colour 6
    // must survive: a character's cell is not cleared behind it.
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x)
        ASSERT_EQ(g.GetPixel(x, y), ref.GetPixel(x, y) == 15 ? 14 : 6)
            << "font " << font << " at " << x << "," << y;
  }
}

TEST(GraphicsText, TextStartsAtTheUpperLeftCornerAndRunsRight) {
  GraphicsText text;
  SetUpTitleFonts(text);
  for (int font = 1; font <= 6; ++font) {
    text.UseFont(font);
    const int height = text.FontHeight(font);
    // No character reaches above the cell or below it, nor left of its start.
    GraphicsScreen all;
    // All 256 codes are drawn over one another at the same spot, so the outermost pixels of the
    // pile give the furthest reach of any character in the font.
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      text.DrawFontText(all, 100, 50, std::string_view(&ch, 1));
    }
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX;
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x)
        if (all.GetPixel(x, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
        }
    EXPECT_GE(top, 50) << "font " << font;
    // A cell that starts at row 50 covers height rows, the last being 50 + height - 1; a height of
    // 10 would end at row 59.
    EXPECT_LE(bottom, 50 + height - 1) << "font " << font;
    EXPECT_GE(left, 100) << "font " << font;

    // Mixes a tall accented capital with letters that reach below the line, a bar and a wide
    // letter. The hex escape ends at the g, which is not a hex digit.
    const std::string s = "\xC5gjpqy|W";
    GraphicsScreen g = Reference(text, 100, 50, s);
    // Each character follows the one before at its width.
    GraphicsScreen pieces;
    float x = 100;
    int total = 0;
    for (char c : s) {
      // The returned width is the only thing that moves the pen, so the pieces match the whole
      // string only if it equals the step used inside a single call.
      const int w = text.DrawFontText(pieces, x, 50, std::string_view(&c, 1));
      EXPECT_GT(w, 0) << "font " << font << " char " << int(static_cast<unsigned char>(c));
      x += static_cast<float>(w);
      total += w;
    }
    // Drawing the same text again in the same ink and place leaves the pixels of g as they were;
    // the call is made for its total width.
    EXPECT_EQ(text.DrawFontText(g, 100, 50, s), total) << "font " << font;
    EXPECT_EQ(pieces.Pixels(), g.Pixels()) << "font " << font;
  }
}

TEST(GraphicsText, FractionalPositionsRoundToThePixel) {
  GraphicsText text;
  SetUpTitleFonts(text);
  text.UseFont(4);
  const GraphicsScreen whole = Reference(text, 188, 111, "F1");
  EXPECT_EQ(Reference(text, 187.6f, 110.5f, "F1").Pixels(), whole.Pixels());
  EXPECT_EQ(Reference(text, 188.4f, 111.2f, "F1").Pixels(), whole.Pixels());
}

TEST(GraphicsText, DrawingKeepsToTheViewport) {
  GraphicsText text;
  SetUpTitleFonts(text);
  text.UseFont(6);
  const GraphicsScreen ref = Reference(text, 187, 110, "MORVA Version 2.00");
  // The views cut a window out of the middle of the text, cut it off on the right, cut it off on
  // the left, and leave just the pixel where it starts.
  const Viewport views[] = {
      {200, 115, 260, 125}, {0, 0, 190, 349}, {400, 0, 639, 349}, {187, 110, 187, 110}};
  for (const auto& v : views) {
    GraphicsScreen g;
    g.SetViewport(v.x1, v.y1, v.x2, v.y2);
    text.SetTextInk(15);
    text.DrawFontText(g, 187, 110, "MORVA Version 2.00");
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
        // The viewport's edges belong to it on all four sides. It clips without moving the origin,
        // so a pixel inside must equal the one at the same coordinates on the full screen.
        const bool inside = x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2;
        ASSERT_EQ(g.GetPixel(x, y), inside ? ref.GetPixel(x, y) : 0)
            << "viewport " << v.x1 << "," << v.y1 << "-" << v.x2 << "," << v.y2 << " at " << x
            << "," << y;
      }
  }
  // Text far off the screen draws nothing and still has its width.
  GraphicsScreen g;
  // Positions this large, and the infinities in the next call, do not fit in an int, so they must
  // be dealt with before any conversion to pixel coordinates.
  EXPECT_GT(text.DrawFontText(g, -1.0e9f, 1.0e9f, "MORVA"), 0);
  EXPECT_GT(text.DrawFontText(g, 1.0f / 0.0f, -1.0f / 0.0f, "MORVA"), 0);
  EXPECT_EQ(CountColour(g, 0), GraphicsScreen::kWidth * GraphicsScreen::kHeight);
}

TEST(GraphicsText, CharactersTheFontLacksDrawAsItsDefault) {
  GraphicsText text;
  SetUpTitleFonts(text);
  text.UseFont(4);
  // 0x81 has no character in Windows-1252, and the fonts hold nothing below 32.
  const GraphicsScreen lacking = Reference(text, 10, 10, "\x81");
  EXPECT_GT(CountColour(lacking, 15), 0);
  // The length is given explicitly because a plain literal would end at the zero byte and draw no
  // character.
  EXPECT_EQ(Reference(text, 10, 10, std::string_view("\0", 1)).Pixels(), lacking.Pixels());
  EXPECT_EQ(Reference(text, 10, 10, "\x7F").Pixels(), lacking.Pixels());
  EXPECT_NE(Reference(text, 10, 10, "\xE9").Pixels(), lacking.Pixels());  // e acute is there
}

TEST(GraphicsText, ForgettingTheFilesKeepsTheLoadedFonts) {
  GraphicsText text;
  SetUpTitleFonts(text);
  text.UseFont(4);
  const GraphicsScreen before = Reference(text, 230, 200, "Select a Menu Item");
  // Loaded fonts must not depend on the registered files: after this they still draw the same
  // pixels and can still be selected.
  text.ForgetFontFiles();
  EXPECT_EQ(text.RegisteredCount(), 0);
  EXPECT_EQ(text.LoadedCount(), 6);
  EXPECT_EQ(Reference(text, 230, 200, "Select a Menu Item").Pixels(), before.Pixels());
  text.UseFont(6);
  EXPECT_EQ(text.CurrentFont(), 6);
}

std::string MakeFifo(const fs::path& path) {
  EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
  return path.string();
}

TEST(GraphicsText, MissingOrUnusableFileRegistersNothing) {
  ScratchDir dir;
  const std::vector<std::uint8_t> real = ReadBytes(kFontFile);
  ASSERT_GT(real.size(), 0x100u);
  // The first font resource on its own: a raster font, but not in a New
  // Executable.
  const std::vector<Piece> fonts = FontResources(real);
  ASSERT_EQ(fonts.size(), 6u);
  // Checked before the iterators are formed, since a range past the end of the file would be
  // undefined behaviour.
  ASSERT_LE(fonts[0].offset + fonts[0].length, real.size());
  const std::vector<std::uint8_t> bare(real.begin() + fonts[0].offset,
                                       real.begin() + fonts[0].offset + fonts[0].length);
  ASSERT_EQ(Le16(bare, 0), 0x0300u);  // a version 3 raster font
  const std::size_t ne = Le16(real, 0x3C);

  // Stops 64 bytes after the start of the New Executable header, so that header is there but the
  // font data it leads to is not.
  std::vector<std::uint8_t> ne_only(real.begin(), real.begin() + ne + 64);
  std::vector<std::uint8_t> wrong_magic = real;
  wrong_magic[ne] = 'P';

  struct Case {
    const char* what;
    std::string file;
    GraphicsText::Error error;
  };
  // The files are written while this table is being built. A path that is not a regular file
  // counts as not found, whereas a regular file with the wrong contents is a bad font file.
  const Case cases[] = {
      {"missing", (dir.path() / "absent.fon").string(), GraphicsText::Error::kFileNotFound},
      {"a directory", dir.path().string(), GraphicsText::Error::kFileNotFound},
      {"empty", dir.Write("empty.fon", {}), GraphicsText::Error::kBadFontFile},
      {"text", dir.Write("text.fon", {'M', 'O', 'R', 'V', 'A', '\n'}),
       GraphicsText::Error::kBadFontFile},
      {"a bare raster font", dir.Write("bare.fnt", bare), GraphicsText::Error::kBadFontFile},
      {"headers only", dir.Write("headers.fon", ne_only), GraphicsText::Error::kBadFontFile},
      {"not NE", dir.Write("pe.fon", wrong_magic), GraphicsText::Error::kBadFontFile},
      // Neither may hold the title screen: a FIFO nobody writes to, and a
      // device whose bytes never end.
      {"a FIFO", MakeFifo(dir.path() / "fifo.fon"), GraphicsText::Error::kFileNotFound},
      {"a device", "/dev/zero", GraphicsText::Error::kFileNotFound},
  };
  // Each case goes through the whole sequence of calls after the failure: with no font, every step
  // must do nothing quietly, and drawing returns 0 and leaves the screen blank.
  for (const auto& c : cases) {
    GraphicsText text;
    text.SetFontCapacity(6, 6);
    EXPECT_EQ(text.RegisterFontFile(c.file), 0) << c.what;
    EXPECT_EQ(text.LastError(), c.error) << c.what;
    EXPECT_EQ(text.RegisteredCount(), 0) << c.what;
    EXPECT_EQ(text.LoadFontSet(kTitleSet), 0) << c.what;
    text.UseFont(6);
    EXPECT_EQ(text.CurrentFont(), 0) << c.what;
    text.SetTextInk(14);
    GraphicsScreen g;
    EXPECT_EQ(text.DrawFontText(g, 187, 110, "MORVA Version 2.00"), 0) << c.what;
    EXPECT_EQ(CountColour(g, 0), GraphicsScreen::kWidth * GraphicsScreen::kHeight) << c.what;
    text.ForgetFontFiles();
  }

  // A bad file registered after a good one leaves the good one's fonts.
  GraphicsText text;
  // Room for twelve fonts leaves six places free after the good file, so the 0 for the empty file
  // cannot come from a full list.
  text.SetFontCapacity(12, 6);
  EXPECT_EQ(text.RegisterFontFile(kFontFile), 6);
  EXPECT_EQ(text.RegisterFontFile(cases[2].file), 0);
  EXPECT_EQ(text.RegisteredCount(), 6);
  EXPECT_EQ(text.LoadFontSet(kTitleSet), 6);
}

// Damaged copies of the real file: whatever the facility makes of them, it
// must neither crash nor draw outside the viewport.
TEST(GraphicsText, DamagedFontFilesAreSurvived) {
  ScratchDir dir;
  const std::vector<std::uint8_t> real = ReadBytes(kFontFile);
  ASSERT_GT(real.size(), 0x100u);
  // The fixed seed makes each run damage the same places, so a failing round can be repeated.
  std::mt19937 random(437);
  // Most of the file is glyph bits; the headers and tables lie in the first
  // part and at the start of every font, so damage is aimed there often.
  std::vector<Piece> tables = {{0, Le16(real, 0x3C) + 0x200u}};
  // Takes 148 + 225 * 6 = 1498 bytes from the start of each font.
  for (const Piece& font : FontResources(real)) tables.push_back({font.offset, 148 + 225 * 6});
  std::uniform_int_distribution<std::size_t> anywhere(0, real.size() - 1);
  std::uniform_int_distribution<std::size_t> which_table(0, tables.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  auto in_tables = [&] {
    const Piece& t = tables[which_table(random)];
    // The min keeps the position inside the file even where a region reaches past its end.
    return std::min(real.size() - 1, t.offset + random() % t.length);
  };

  const Viewport view{160, 190, 470, 300};
  for (int round = 0; round < 600; ++round) {
    std::vector<std::uint8_t> bytes = real;
    std::string what;
    // The first 200 rounds shorten the file, half of them at any length and half inside the
    // tables. The other 400 flip bits: round 200 flips one anywhere, since 200 % 4 is 0, while
    // round 203 flips four inside the tables.
    if (round < 200) {
      bytes.resize(round < 100 ? anywhere(random) : in_tables());
      what = "cut to " + std::to_string(bytes.size());
    } else {
      const int flips = 1 + round % 4;
      for (int k = 0; k < flips; ++k) {
        const std::size_t at = round % 4 ? in_tables() : anywhere(random);
        bytes[at] ^= static_cast<std::uint8_t>(1u << bit(random));
        what += " flip at " + std::to_string(at);
      }
    }
    const std::string file = dir.Write("damaged.fon", bytes);
    GraphicsText text;
    SetUpTitleFonts(text);  // the real file, then the damaged one in its place
    // Drops the real file's fonts, so whatever is loaded and drawn afterwards comes from the
    // damaged copy.
    text.SetFontCapacity(6, 6);
    const int registered = text.RegisterFontFile(file);
    ASSERT_GE(registered, 0) << what;
    ASSERT_LE(registered, 6) << what;
    const int loaded = text.LoadFontSet(kTitleSet);
    // Damage may cost fonts at either stage, so the counts are only bounded: at most six
    // registered, and no more loaded than registered.
    ASSERT_LE(loaded, registered) << what;
    GraphicsScreen g;
    g.SetViewport(view.x1, view.y1, view.x2, view.y2);
    text.UseFont(4);
    text.SetTextInk(15);
    const int width = text.DrawFontText(g, 230, 200, "Select a Menu Item \xC5\xFF");
    ASSERT_GE(width, 0) << what;
    if (loaded == 0) {
      ASSERT_EQ(width, 0) << what;
    }
    const auto& pixels = g.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (!pixels[i]) continue;
      // Pixels are stored row by row, so the remainder gives the column and the quotient the row;
      // index kWidth + 3 is column 3 of row 1.
      const int x = static_cast<int>(i % GraphicsScreen::kWidth);
      const int y = static_cast<int>(i / GraphicsScreen::kWidth);
      ASSERT_TRUE(x >= view.x1 && x <= view.x2 && y >= view.y1 && y <= view.y2)
          << what << " at " << x << "," << y;
    }
    text.ForgetFontFiles();
  }
}

TEST(FindFontFile, CurrentDirectoryFirstThenBesideTheProgram) {
  ScratchDir dir;
  const std::string program_dir = fs::read_symlink("/proc/self/exe").parent_path().string();
  // The font may or may not lie beside the test program, so this is found out first and the
  // installed path is checked only if it does.
  const bool beside = fs::exists(fs::path(program_dir) / "tmsrb.fon");

  std::string missing;
  std::string installed;
  std::string local;
  {
    const testing::InDirectory inside(dir.path());
    missing = FindFontFile("no such font.fon");
    installed = FindFontFile("tmsrb.fon");
    // One byte is enough, because the search goes by the file's presence and not by its contents.
    dir.Write("tmsrb.fon", {'x'});
    local = FindFontFile("tmsrb.fon");
  }

  // A name found nowhere comes back unchanged, which leaves it to the later registration to report
  // the missing file.
  EXPECT_EQ(missing, "no such font.fon");
  if (beside) {
    EXPECT_EQ(installed, (fs::path(program_dir) / "tmsrb.fon").string());
  }
  // The local copy wins over one beside the program and is returned as the bare name, which is
  // valid only while that directory is current.
  EXPECT_EQ(local, "tmsrb.fon");
}

}  // namespace
}  // namespace morva
