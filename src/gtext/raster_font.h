#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morva {

// One character of a raster font as it is drawn: its advance and its
// pixels, row by row from the top of the cell, one byte per pixel (0 or 1).
struct CharImage {
  int advance = 0;
  int left = 0;  // offset of the first column from the pen position
  int top = 0;   // offset of the first row from the top of the cell
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const CharImage&) const = default;
};

// A raster font drawn into pixels: the height of its cell and the image of
// each Windows-1252 byte (a character the font lacks holds its default
// character).
struct RasterFont {
  int height = 0;
  std::array<CharImage, 256> chars;
  bool operator==(const RasterFont&) const = default;
};

// The fonts of one font file, numbered from 0 in file order. The file was
// checked when it was opened; drawing a font may still fail on a glyph that
// cannot be drawn.
class FontFile {
 public:
  virtual ~FontFile() = default;
  [[nodiscard]] virtual int FontCount() const = 0;
  // Draws font `index` into `font`; false when it cannot be drawn.
  virtual bool Draw(int index, RasterFont& font) const = 0;
};

// Why a font file could not be opened.
enum class FontFileProblem {
  kNone,
  kNotFound,      // it cannot be opened or read as a regular file
  kNotAFontFile,  // not a New Executable with readable raster fonts
};

// Opens a font file by the name as given, checking all its fonts. Gives
// nullptr and the reason when it cannot be used.
std::shared_ptr<const FontFile> OpenFontFile(const std::string& name, FontFileProblem& problem);

// Where to open a font file: the name itself if it exists in the current
// directory, else the copy beside the running program (a build folder), else
// the copy installed in ../share/morva/ beside the program's bin/ folder
// (wherever the prefix was moved), else the name as given (which then fails
// to open as missing). Where the title font is built in, the name as given.
std::string FindFontFile(const std::string& name);

// Fonts packed into bytes, for a program that carries them built in rather
// than reading a font file, and unpacked again. Unpacking checks every size
// and gives nothing for bytes that are not such a packing.
std::vector<std::uint8_t> PackRasterFonts(const std::vector<RasterFont>& fonts);
std::optional<std::vector<RasterFont>> UnpackRasterFonts(std::span<const std::uint8_t> bytes);

// The fonts of the title font file "tmsrb.fon" packed as above, made at build
// time from the built font file; present only in a build that carries the
// title font built in.
std::span<const std::uint8_t> BuiltInTitleFontBytes();

}  // namespace morva
