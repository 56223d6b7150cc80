// Builds the code page 437 glyph table of the text and graphics screens from
// Debian's console fonts.
//
//   glyphgen CONSOLE_FONT_DIR OUTPUT.cpp
//
// The console fonts are PSF1 or PSF2 files, gzip-compressed, each with a table
// that says which Unicode characters every glyph stands for. No single face
// draws all 256 characters of code page 437 faithfully: some draw the
// double-line box characters with the single-line glyphs, some lack a symbol.
// So each code is taken from the first face of a preference list whose glyph
// for the code's Unicode character is its own, that is not borrowed from
// another character of the code page. The build fails if a code stays
// unresolved.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// What each code of code page 437 stands for. Code 0 is a blank; codes 1..31
// and 127 are the graphic symbols the display adapter draws for them.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The faces tried first, best first; every other face with 8x14 cells follows
// in name order.
constexpr std::array<const char*, 4> kPreferred = {"FullGreek-VGA14", "Uni2-VGA14", "Uni2-Fixed14",
                                                   "Uni1-VGA14"};

// Glyphs whose table entry names the wrong character: FullGreek-VGA14 lists
// its copyright sign as the superscript n, and draws the middle dot high, as
// the Greek upper stop.
struct Mislabelled {
  const char* face;
  char32_t c;
};
constexpr std::array<Mislabelled, 2> kMislabelled = {{
    {"FullGreek-VGA14", 0x207F},
    {"FullGreek-VGA14", 0x00B7},
}};

constexpr int kWidth = 8;
constexpr int kHeight = 14;
using Glyph = std::array<std::uint8_t, kHeight>;

struct Face {
  std::string name;
  std::vector<Glyph> glyphs;
  // For each glyph, the characters it stands for, in table order.
  std::vector<std::vector<char32_t>> chars;
  // The first glyph that stands for a character.
  std::map<char32_t, std::size_t> glyph_of;
};

std::optional<std::vector<std::uint8_t>> ReadGzip(const std::filesystem::path& path) {
  gzFile f = gzopen(path.string().c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> buffer;
  int n = 0;
  while ((n = gzread(f, buffer.data(), buffer.size())) > 0)
    data.insert(data.end(), buffer.begin(), buffer.begin() + n);
  bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return data;
}

std::uint32_t Le16(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8;
}
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t{d[at + 3]} << 24;
}

// Decodes one UTF-8 character at d[i], advancing i; nullopt if malformed.
std::optional<char32_t> Utf8(const std::vector<std::uint8_t>& d, std::size_t& i, std::size_t end) {
  std::uint8_t b = d[i++];
  int more = b < 0x80             ? 0
             : (b & 0xE0) == 0xC0 ? 1
             : (b & 0xF0) == 0xE0 ? 2
             : (b & 0xF8) == 0xF0 ? 3
                                  : -1;
  if (more < 0) return std::nullopt;
  char32_t c = more == 0 ? b : b & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= end || (d[i] & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (d[i++] & 0x3F);
  }
  return c;
}

// Reads a PSF1 or PSF2 face with 8x14 cells and a Unicode table; nullopt for
// any other file.
std::optional<Face> ReadFace(const std::filesystem::path& path) {
  auto data = ReadGzip(path);
  if (!data) return std::nullopt;
  const auto& d = *data;
  Face face;
  face.name = path.filename().string();
  face.name = face.name.substr(0, face.name.find('.'));
  std::size_t count = 0, size = 0, start = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const std::uint8_t mode = d[2];
    if (!(mode & 0x02) || d[3] != kHeight) return std::nullopt;
    count = (mode & 0x01) ? 512 : 256;
    size = kHeight;
    start = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
    const std::uint32_t header = Le32(d, 8), flags = Le32(d, 12);
    count = Le32(d, 16);
    size = Le32(d, 20);
    if (!(flags & 1) || Le32(d, 24) != kHeight || Le32(d, 28) != kWidth || size != kHeight)
      return std::nullopt;
    start = header;
    psf2 = true;
  } else {
    return std::nullopt;
  }
  if (count > 65536 || start + count * size > d.size()) return std::nullopt;
  face.glyphs.resize(count);
  face.chars.resize(count);
  for (std::size_t g = 0; g < count; ++g)
    std::copy_n(d.begin() + start + g * size, kHeight, face.glyphs[g].begin());

  // The Unicode table: for each glyph its characters, then (after a sequence
  // mark) combining sequences that this table does not need, then an end mark.
  std::size_t i = start + count * size;
  for (std::size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (psf2) {
        if (i >= d.size()) return std::nullopt;
        if (d[i] == 0xFF) {
          ++i;
          break;
        }
        if (d[i] == 0xFE) {
          in_sequence = true;
          ++i;
          continue;
        }
        auto c = Utf8(d, i, d.size());
        if (!c) return std::nullopt;
        if (!in_sequence) face.chars[g].push_back(*c);
      } else {
        if (i + 1 >= d.size()) return std::nullopt;
        const char32_t c = Le16(d, i);
        i += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) face.chars[g].push_back(c);
      }
    }
    for (char32_t c : face.chars[g]) face.glyph_of.emplace(c, g);
  }
  return face;
}

bool IsBlank(const Glyph& g) {
  return std::all_of(g.begin(), g.end(), [](std::uint8_t b) { return b == 0; });
}

bool InCodePage(char32_t c) {
  return std::find(kCp437.begin(), kCp437.end(), c) != kCp437.end();
}

// The face's own glyph for c: the glyph must stand for c before any other
// character of the code page. A glyph shared with another character of the
// code page is a stand-in (a single-line corner drawn for a double-line one),
// except for the blanks, which all look alike.
std::optional<Glyph> FaithfulGlyph(const Face& face, char32_t c) {
  for (const auto& bad : kMislabelled)
    if (face.name == bad.face && c == bad.c) return std::nullopt;
  const auto found = face.glyph_of.find(c);
  if (found == face.glyph_of.end()) return std::nullopt;
  const std::size_t g = found->second;
  if (IsBlank(face.glyphs[g])) {
    if (c == 0x0020 || c == 0x00A0) return face.glyphs[g];
    return std::nullopt;
  }
  for (char32_t other : face.chars[g]) {
    if (other == c) return face.glyphs[g];
    if (InCodePage(other)) return std::nullopt;
  }
  return std::nullopt;
}

std::vector<Face> ReadFaces(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 7 && name.ends_with(".psf.gz")) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Face> faces;
  for (const auto& path : paths)
    if (auto face = ReadFace(path)) faces.push_back(std::move(*face));
  std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
    auto rank = [](const Face& f) {
      auto at = std::find_if(kPreferred.begin(), kPreferred.end(),
                             [&](const char* n) { return f.name == n; });
      return at - kPreferred.begin();
    };
    return rank(a) < rank(b);
  });
  return faces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glyphgen CONSOLE_FONT_DIR OUTPUT.cpp\n");
    return 2;
  }
  const std::vector<Face> faces = ReadFaces(argv[1]);
  if (faces.empty()) {
    std::fprintf(stderr, "glyphgen: no console font with 8x14 cells and a Unicode table in %s\n",
                 argv[1]);
    return 1;
  }

  std::array<Glyph, 256> table{};
  std::array<std::string, 256> source{};
  std::vector<int> unresolved;
  for (int code = 1; code < 256; ++code) {
    bool found = false;
    for (const Face& face : faces) {
      if (auto glyph = FaithfulGlyph(face, kCp437[code])) {
        table[code] = *glyph;
        source[code] = face.name;
        found = true;
        break;
      }
    }
    if (!found) unresolved.push_back(code);
  }
  source[0] = "blank";
  if (!unresolved.empty()) {
    std::fprintf(stderr,
                 "glyphgen: no faithful 8x14 glyph in %s for code page 437 codes:", argv[1]);
    for (int code : unresolved) std::fprintf(stderr, " %d (U+%04X)", code, unsigned(kCp437[code]));
    std::fprintf(stderr, "\n");
    return 1;
  }

  FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out,
               "// Generated by glyphgen from Debian's console fonts; do not edit.\n"
               "#include \"platform/glyphs.h\"\n\n"
               "namespace morva {\nnamespace {\n\n"
               "constexpr Glyph kGlyphs[256] = {\n");
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "    {");
    for (int row = 0; row < kHeight; ++row)
      std::fprintf(out, "0x%02X%s", table[code][row], row + 1 < kHeight ? ", " : "");
    std::fprintf(out, "},  // %d U+%04X %s\n", code, unsigned(kCp437[code]), source[code].c_str());
  }
  std::fprintf(out, "};\n\nconstexpr char32_t kUnicode[256] = {\n");
  for (int code = 0; code < 256; code += 8) {
    std::fprintf(out, "   ");
    for (int k = 0; k < 8; ++k) std::fprintf(out, " 0x%04X,", unsigned(kCp437[code + k]));
    std::fprintf(out, "\n");
  }
  std::fprintf(out,
               "};\n\n}  // namespace\n\n"
               "const Glyph& Cp437Glyph(std::uint8_t code) { return kGlyphs[code]; }\n\n"
               "char32_t Cp437ToUnicode(std::uint8_t code) { return kUnicode[code]; }\n\n"
               "}  // namespace morva\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
