// Builds the title font file tmsrb.fon from Debian's Times Bold bitmap fonts.
//
//   fongen X11_FONT_DIR OUTPUT/tmsrb.fon
//
// The six Unicode-encoded Times Bold strikes of the 75 dpi X11 fonts (timB08,
// timB10, timB12, timB14, timB18, timB24) are read with FreeType and packed
// into a 16-bit New Executable holding six version 3 FNT raster fonts, in that
// order, with characters 32..255 of Windows-1252. The file is then opened
// again with FreeType's raster font driver and every character checked against
// the strike it came from, so that a file the program cannot read never
// leaves the build.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 6> kStrikes = {"timB08", "timB10", "timB12",
                                                 "timB14", "timB18", "timB24"};
constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;
// Code 127 has no character in Windows-1252; the fonts draw it as a hollow
// box and use it for every character they lack.
constexpr int kDefaultChar = 127;
constexpr int kAlignShift = 4;  // resource data aligned to 16 bytes
constexpr const char* kFaceName = "Tms Rmn";
constexpr const char* kCopyright = "Made from the Adobe Times Bold bitmap fonts of X11";

// Unicode for the codes 0x80..0x9F of Windows-1252 (0: no character there);
// the other codes from 32 up are Latin-1.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t UnicodeOf(int code) {
  if (code == kDefaultChar) return 0;
  if (code >= 0x80 && code <= 0x9F) return kWindows1252High[code - 0x80];
  return static_cast<char32_t>(code);
}

// One character cell: its width and its pixels, rows from the top of the cell.
struct Cell {
  int width = 0;
  std::vector<std::uint8_t> pixels;  // width * height, 1 for a set pixel
  bool operator==(const Cell&) const = default;
};

struct Strike {
  std::string name;
  int points = 0;
  int resolution_x = 75;
  int resolution_y = 75;
  int ascent = 0;
  int height = 0;
  int internal_leading = 0;
  std::array<Cell, 256> cells;  // indexed by code, kFirstChar..kLastChar used
};

// Where the file is written before it is checked; removed on failure.
std::string g_temporary;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "fongen: %s\n", message.c_str());
  if (!g_temporary.empty()) {
    std::error_code ignored;
    std::filesystem::remove(g_temporary, ignored);
  }
  std::exit(1);
}

struct Glyph {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> pixels;
};

Glyph LoadGlyph(FT_Face face, FT_UInt index, const std::string& what) {
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
    Die("cannot load glyph of " + what);
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  Glyph g;
  g.advance = static_cast<int>(slot->advance.x >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.pixels.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    for (int c = 0; c < g.width; ++c) {
      const bool set = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[c >> 3] >> (7 - (c & 7))) & 1
                                                           : line[c] >= 128;
      g.pixels[static_cast<std::size_t>(r) * g.width + c] = set;
    }
  }
  return g;
}

Strike ReadStrike(FT_Library library, const std::filesystem::path& dir, const char* name) {
  const std::filesystem::path path = dir / (std::string(name) + ".pcf.gz");
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.string().c_str(), 0, &face) != 0)
    Die("cannot open " + path.string());
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0)
    Die(path.string() + " is not a bitmap font");
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    Die(path.string() + " has no Unicode character map (the ISO10646-1 files are needed)");

  Strike s;
  s.name = name;
  s.points = static_cast<int>((face->available_sizes[0].size + 32) >> 6);
  const int font_ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int font_descent = static_cast<int>(-face->size->metrics.descender >> 6);

  std::array<Glyph, 256> glyphs;
  std::array<bool, 256> present{};
  for (int code = kFirstChar; code <= kLastChar; ++code) {
    const char32_t u = UnicodeOf(code);
    const FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
    if (index == 0) continue;
    glyphs[code] = LoadGlyph(face, index, std::string(name) + " code " + std::to_string(code));
    present[code] = true;
  }
  if (!present['M'] || !present['x'] || !present[' ']) Die(path.string() + " lacks basic letters");

  // The cell must hold every glyph whole, so it grows beyond the font's own
  // ascent and descent where a glyph reaches further.
  s.ascent = font_ascent;
  int descent = font_descent;
  for (int code = kFirstChar; code <= kLastChar; ++code) {
    if (!present[code] || glyphs[code].rows == 0) continue;
    s.ascent = std::max(s.ascent, glyphs[code].top);
    descent = std::max(descent, glyphs[code].rows - glyphs[code].top);
  }
  s.height = s.ascent + descent;
  s.internal_leading = std::max(0, s.height - s.points * s.resolution_y / 72);

  for (int code = kFirstChar; code <= kLastChar; ++code) {
    if (!present[code]) continue;
    const Glyph& g = glyphs[code];
    // A raster font knows no bearings: the cell starts at the pen and is as
    // wide as the advance. A glyph reaching left of the pen moves right into
    // the cell; one reaching past the advance gets a wider cell. No pixel is
    // lost either way.
    const int shift = std::max(0, -g.left);
    Cell& cell = s.cells[code];
    cell.width = std::max(g.advance, g.left + shift + g.width);
    cell.pixels.assign(static_cast<std::size_t>(cell.width) * s.height, 0);
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.width; ++c)
        if (g.pixels[static_cast<std::size_t>(r) * g.width + c]) {
          const int row = s.ascent - g.top + r;
          const int col = g.left + shift + c;
          cell.pixels[static_cast<std::size_t>(row) * cell.width + col] = 1;
        }
  }

  // The hollow box for missing characters: as wide as an "n", from the
  // baseline up to the height of a capital.
  {
    const int width = std::max(4, s.cells['n'].width);
    const int cap = std::max(3, glyphs['M'].top);
    Cell box;
    box.width = width;
    box.pixels.assign(static_cast<std::size_t>(width) * s.height, 0);
    for (int row = s.ascent - cap; row < s.ascent; ++row)
      for (int col = 1; col < width - 1; ++col) {
        const bool edge =
            row == s.ascent - cap || row == s.ascent - 1 || col == 1 || col == width - 2;
        box.pixels[static_cast<std::size_t>(row) * width + col] = edge;
      }
    s.cells[kDefaultChar] = box;
  }
  for (int code = kFirstChar; code <= kLastChar; ++code)
    if (s.cells[code].width == 0) s.cells[code] = s.cells[kDefaultChar];

  FT_Done_Face(face);
  return s;
}

// Little-endian output.
class Bytes {
 public:
  void U8(unsigned v) { b_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8(v >> 8 & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& s, std::size_t field) {
    for (std::size_t i = 0; i < field; ++i) U8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  void CString(const std::string& s) { Text(s, s.size() + 1); }
  void Pascal(const std::string& s) {
    U8(static_cast<unsigned>(s.size()));
    Text(s, s.size());
  }
  void Append(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  void PadTo(std::size_t alignment) {
    while (b_.size() % alignment) U8(0);
  }
  void Put16(std::size_t at, unsigned v) {
    b_[at] = static_cast<std::uint8_t>(v & 0xFF);
    b_[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
  }
  std::size_t size() const { return b_.size(); }
  const std::vector<std::uint8_t>& data() const { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

constexpr std::size_t kHeaderBytes = 148;  // a version 3 FNT header
constexpr std::size_t kDirEntryBytes = 113;

// One version 3 FNT font: header, character table (one entry past the last
// character), glyph bitmaps stored column by column, 8 pixels to a byte
// column, and the face name.
std::vector<std::uint8_t> BuildFnt(const Strike& s) {
  const int count = kLastChar - kFirstChar + 1;
  const std::size_t table_bytes = static_cast<std::size_t>(count + 1) * 6;
  std::size_t bits_offset = kHeaderBytes + table_bytes;
  std::vector<std::uint32_t> offsets;
  std::size_t at = bits_offset;
  int max_width = 0;
  std::size_t row_bytes = 0;
  for (int code = kFirstChar; code <= kLastChar; ++code) {
    const Cell& cell = s.cells[code];
    offsets.push_back(static_cast<std::uint32_t>(at));
    const std::size_t columns = (static_cast<std::size_t>(cell.width) + 7) / 8;
    at += columns * s.height;
    row_bytes += columns;
    max_width = std::max(max_width, cell.width);
  }
  const std::size_t sentinel = at;  // the entry past the last character
  const std::size_t face_offset = at;
  const std::size_t total = face_offset + std::string(kFaceName).size() + 1;

  Bytes b;
  b.U16(0x0300);
  b.U32(static_cast<std::uint32_t>(total));
  b.Text(kCopyright, 60);
  b.U16(0);  // raster
  b.U16(static_cast<unsigned>(s.points));
  b.U16(static_cast<unsigned>(s.resolution_y));
  b.U16(static_cast<unsigned>(s.resolution_x));
  b.U16(static_cast<unsigned>(s.ascent));
  b.U16(static_cast<unsigned>(s.internal_leading));
  b.U16(0);    // external leading
  b.U8(0);     // italic
  b.U8(0);     // underline
  b.U8(0);     // strike-out
  b.U16(700);  // bold
  b.U8(0);     // ANSI character set
  b.U16(0);    // proportional: no single pixel width
  b.U16(static_cast<unsigned>(s.height));
  b.U8(0x11);  // variable pitch, Roman family
  b.U16(static_cast<unsigned>(s.cells['x'].width));
  b.U16(static_cast<unsigned>(max_width));
  b.U8(kFirstChar);
  b.U8(kLastChar);
  b.U8(kDefaultChar - kFirstChar);
  b.U8(' ' - kFirstChar);
  b.U16(static_cast<unsigned>((row_bytes + 1) & ~std::size_t{1}));
  b.U32(0);  // no device name
  b.U32(static_cast<std::uint32_t>(face_offset));
  b.U32(0);  // bits pointer, set by the system when loaded
  b.U32(static_cast<std::uint32_t>(bits_offset));
  b.U8(0);
  b.U32(0x0002 | 0x0010);  // proportional, one colour
  b.U16(0);                // A, B and C spaces unused
  b.U16(0);
  b.U16(0);
  b.U32(0);  // no colour table
  b.Text("", 16);
  if (b.size() != kHeaderBytes) Die("internal: FNT header size");

  for (int code = kFirstChar; code <= kLastChar; ++code) {
    b.U16(static_cast<unsigned>(s.cells[code].width));
    b.U32(offsets[code - kFirstChar]);
  }
  b.U16(0);
  b.U32(static_cast<std::uint32_t>(sentinel));

  for (int code = kFirstChar; code <= kLastChar; ++code) {
    const Cell& cell = s.cells[code];
    const int columns = (cell.width + 7) / 8;
    for (int column = 0; column < columns; ++column)
      for (int row = 0; row < s.height; ++row) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = column * 8 + bit;
          if (x < cell.width && cell.pixels[static_cast<std::size_t>(row) * cell.width + x])
            byte |= 0x80u >> bit;
        }
        b.U8(byte);
      }
  }
  b.CString(kFaceName);
  if (b.size() != total) Die("internal: FNT size");
  return b.data();
}

// The font directory: for each font its resource number, the first 113 bytes
// of its header, an empty device name and the face name.
std::vector<std::uint8_t> BuildFontDir(const std::vector<std::vector<std::uint8_t>>& fonts) {
  Bytes b;
  b.U16(static_cast<unsigned>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    b.U16(static_cast<unsigned>(i + 1));
    std::vector<std::uint8_t> entry(fonts[i].begin(), fonts[i].begin() + kDirEntryBytes);
    // The last four bytes of the entry are reserved where the header keeps
    // the bits pointer.
    std::fill(entry.end() - 4, entry.end(), 0);
    b.Append(entry);
    b.CString("");
    b.CString(kFaceName);
  }
  return b.data();
}

// A small DOS program for the MZ stub: says that Windows is needed and ends.
void WriteStub(Bytes& b) {
  const std::string message = "This is a Windows font file.\r\n$";
  const std::size_t code_size = 14;
  const std::size_t image = code_size + message.size();
  const std::size_t file_bytes = 0x40 + image;
  b.U8('M');
  b.U8('Z');
  b.U16(static_cast<unsigned>(file_bytes % 512));
  b.U16(static_cast<unsigned>((file_bytes + 511) / 512));
  b.U16(0);       // relocations
  b.U16(4);       // header paragraphs
  b.U16(0x10);    // minimum extra paragraphs
  b.U16(0xFFFF);  // maximum extra paragraphs
  b.U16(0);       // SS
  b.U16(0xB8);    // SP
  b.U16(0);       // checksum
  b.U16(0);       // IP
  b.U16(0);       // CS
  b.U16(0x40);    // relocation table
  b.U16(0);       // overlay
  b.Text("", 8);  // reserved
  b.U16(0);       // OEM
  b.U16(0);
  b.Text("", 20);
  b.U32(0);  // NE header offset, patched by the caller
  // push cs; pop ds; mov dx, message; mov ah, 9; int 21h; mov ax, 4C01h; int 21h
  const std::uint8_t code[code_size] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                        0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  for (std::uint8_t c : code) b.U8(c);
  b.Text(message, message.size());
}

std::vector<std::uint8_t> BuildFile(const std::vector<Strike>& strikes) {
  std::vector<std::vector<std::uint8_t>> fonts;
  for (const Strike& s : strikes) fonts.push_back(BuildFnt(s));
  const std::vector<std::uint8_t> dir = BuildFontDir(fonts);

  Bytes b;
  WriteStub(b);
  b.PadTo(16);
  const std::size_t ne = b.size();
  b.Put32(0x3C, static_cast<std::uint32_t>(ne));

  // The NE header; table offsets are patched once the tables are laid out.
  b.U8('N');
  b.U8('E');
  b.U8(5);        // linker version
  b.U8(10);       // linker revision
  b.U16(0);       // entry table offset
  b.U16(0);       // entry table length
  b.U32(0);       // CRC
  b.U16(0x8000);  // a library module
  b.U16(0);       // no automatic data segment
  b.U16(0);       // heap
  b.U16(0);       // stack
  b.U32(0);       // CS:IP
  b.U32(0);       // SS:SP
  b.U16(0);       // segments
  b.U16(0);       // module references
  b.U16(0);       // non-resident name table length
  b.U16(0);       // segment table offset
  b.U16(0);       // resource table offset
  b.U16(0);       // resident name table offset
  b.U16(0);       // module reference table offset
  b.U16(0);       // imported names table offset
  b.U32(0);       // non-resident name table, from the start of the file
  b.U16(0);       // movable entry points
  b.U16(kAlignShift);
  b.U16(2);  // resource segments: the directory and the fonts
  b.U8(2);   // Windows
  b.U8(0);
  b.U16(0);  // fast-load area
  b.U16(0);
  b.U16(0);       // minimum code swap area
  b.U16(0x0300);  // Windows 3.0
  if (b.size() != ne + 64) Die("internal: NE header size");

  // Resource table: alignment shift, the font directory type, the font type
  // with one entry per font, the end mark and the directory's name.
  const std::size_t resources = b.size();
  b.Put16(ne + 0x22, static_cast<unsigned>(resources - ne));  // no segments
  b.Put16(ne + 0x24, static_cast<unsigned>(resources - ne));
  b.U16(kAlignShift);
  b.U16(0x8007);  // RT_FONTDIR
  b.U16(1);
  b.U32(0);
  const std::size_t dir_entry = b.size();
  b.U16(0);       // offset, patched
  b.U16(0);       // length, patched
  b.U16(0x0C50);  // moveable, shareable, preloaded
  b.U16(0);       // a named resource: the name offset, patched
  b.U32(0);
  b.U16(0x8008);  // RT_FONT
  b.U16(static_cast<unsigned>(fonts.size()));
  b.U32(0);
  std::vector<std::size_t> font_entries;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    font_entries.push_back(b.size());
    b.U16(0);
    b.U16(0);
    b.U16(0x1C30);  // moveable, shareable, discardable
    b.U16(static_cast<unsigned>(0x8000 | (i + 1)));
    b.U32(0);
  }
  b.U16(0);
  b.Put16(dir_entry + 6, static_cast<unsigned>(b.size() - resources));
  b.Pascal("FONTDIR");
  b.U8(0);

  // The resident name table follows the resource table directly: the raster
  // font reader relies on it.
  b.Put16(ne + 0x26, static_cast<unsigned>(b.size() - ne));
  b.Pascal("TMSRB");
  b.U16(0);
  b.U8(0);
  b.Put16(ne + 0x28, static_cast<unsigned>(b.size() - ne));  // no module references
  b.Put16(ne + 0x2A, static_cast<unsigned>(b.size() - ne));
  b.U8(0);  // imported names: only the empty first entry
  b.Put16(ne + 0x04, static_cast<unsigned>(b.size() - ne));
  b.Put16(ne + 0x06, 2);
  b.U16(0);  // no entry points
  const std::size_t nonresident = b.size();
  b.Put32(ne + 0x2C, static_cast<std::uint32_t>(nonresident));
  b.Pascal("FONTRES 100,75,75 : Times Bold 8, 10, 12, 14, 18, 24 (set #1)");
  b.U16(0);
  b.U8(0);
  b.Put16(ne + 0x20, static_cast<unsigned>(b.size() - nonresident));

  // Resource data, each piece starting on the alignment and its length
  // counted in alignment units.
  auto place = [&](std::size_t entry, const std::vector<std::uint8_t>& data) {
    b.PadTo(std::size_t{1} << kAlignShift);
    b.Put16(entry, static_cast<unsigned>(b.size() >> kAlignShift));
    b.Put16(entry + 2, static_cast<unsigned>(((data.size() - 1) >> kAlignShift) + 1));
    if ((b.size() >> kAlignShift) > 0xFFFF) Die("internal: font file too large");
    b.Append(data);
  };
  place(dir_entry, dir);
  for (std::size_t i = 0; i < fonts.size(); ++i) place(font_entries[i], fonts[i]);
  b.PadTo(std::size_t{1} << kAlignShift);
  return b.data();
}

// Opens the written file with the raster font driver and compares every
// character with the strike it was made from.
void Verify(FT_Library library, const std::string& path, const std::vector<Strike>& strikes) {
  FT_Face probe = nullptr;
  if (FT_New_Face(library, path.c_str(), -1, &probe) != 0) Die("FreeType cannot open " + path);
  const long faces = probe->num_faces;
  FT_Done_Face(probe);
  if (faces != static_cast<long>(strikes.size()))
    Die(path + " shows " + std::to_string(faces) + " fonts instead of " +
        std::to_string(strikes.size()));
  for (long i = 0; i < faces; ++i) {
    const Strike& s = strikes[static_cast<std::size_t>(i)];
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), i, &face) != 0)
      Die("FreeType cannot open font " + std::to_string(i + 1) + " of " + path);
    const char* format = FT_Get_Font_Format(face);
    if (!format || std::string(format) != "Windows FNT") Die(path + " is not read as raster fonts");
    if (face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0 ||
        face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0)
      Die("cannot size font " + std::to_string(i + 1) + " of " + path);
    if (face->available_sizes[0].height != s.height)
      Die("font " + std::to_string(i + 1) + " of " + path + " has the wrong height");
    for (int code = kFirstChar; code <= kLastChar; ++code) {
      const std::string what = s.name + " code " + std::to_string(code);
      const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
      if (index == 0) Die("no glyph in " + path + " for " + what);
      const Glyph g = LoadGlyph(face, index, what);
      Cell cell;
      cell.width = g.advance;
      cell.pixels.assign(static_cast<std::size_t>(cell.width) * s.height, 0);
      const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
      for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c) {
          const int row = ascent - g.top + r;
          const int col = g.left + c;
          if (!g.pixels[static_cast<std::size_t>(r) * g.width + c]) continue;
          if (row < 0 || row >= s.height || col < 0 || col >= cell.width)
            Die("pixel outside the cell in " + what);
          cell.pixels[static_cast<std::size_t>(row) * cell.width + col] = 1;
        }
      if (!(cell == s.cells[code])) Die(path + " draws " + what + " wrongly");
    }
    FT_Done_Face(face);
  }
  // The banner of the title screen must come out with ink in it.
  const std::string banner = "MORVA Version " MORVA_VERSION;
  for (char c : banner)
    if (c != ' ' && std::none_of(strikes.back().cells[static_cast<unsigned char>(c)].pixels.begin(),
                                 strikes.back().cells[static_cast<unsigned char>(c)].pixels.end(),
                                 [](std::uint8_t p) { return p != 0; }))
      Die(std::string("the banner character '") + c + "' is blank");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fongen X11_FONT_DIR OUTPUT/tmsrb.fon\n");
    return 2;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) Die("cannot start FreeType");
  std::vector<Strike> strikes;
  for (const char* name : kStrikes) strikes.push_back(ReadStrike(library, argv[1], name));

  const std::vector<std::uint8_t> file = BuildFile(strikes);
  const std::string out = argv[2];
  const std::string temporary = out + ".part";
  g_temporary = temporary;
  {
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!f.flush()) Die("cannot write " + temporary);
  }
  Verify(library, temporary, strikes);
  std::error_code error;
  std::filesystem::rename(temporary, out, error);
  if (error) Die("cannot write " + out + ": " + error.message());
  FT_Done_FreeType(library);
  for (const Strike& s : strikes)
    std::printf("fongen: %s: %d points, cell height %d, ascent %d\n", s.name.c_str(), s.points,
                s.height, s.ascent);
  return 0;
}
