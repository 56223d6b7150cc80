#include "platform/png_writer.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "platform/replace_file.h"

namespace morva {

namespace {

// libpng reports failures by longjmp; only plain data lives across the jump.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  if (reason) *reason = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

constexpr int kPaletteCompression = 1;

// The picture as libpng takes it: an 8-bit RGB picture, or the indices
// into a palette of at most 16 colours packed two to a byte (the first
// pixel in the high half), or of at most 256 colours one to a byte.
struct PngRows {
  int bit_depth = 8;
  int colour_type = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> palette;
  std::size_t row_bytes = 0;
  std::vector<png_byte> bytes;
};

// Gives each colour its index in `palette`, which it joins in the order
// the colours first appear, remembering the last colour asked for.
class Indexer {
 public:
  explicit Indexer(std::size_t most) : most_(most) {}
  // False when the colour would be one more than the palette may hold.
  bool Index(std::uint32_t pixel, png_byte& index) {
    const std::uint32_t colour = pixel & 0xFFFFFFu;
    if (colour != last_ || palette.empty()) {
      const auto at = static_cast<std::size_t>(std::find(palette.begin(), palette.end(), colour) -
                                               palette.begin());
      if (at == palette.size()) {
        if (palette.size() == most_) return false;
        palette.push_back(colour);
      }
      last_ = colour;
      last_index_ = static_cast<png_byte>(at);
    }
    index = last_index_;
    return true;
  }
  std::vector<std::uint32_t> palette;

 private:
  std::size_t most_;
  std::uint32_t last_ = 0;
  png_byte last_index_ = 0;
};

// A palette of 0xRRGGBB colours as libpng takes it.
std::vector<png_color> PngPalette(std::span<const std::uint32_t> colours) {
  std::vector<png_color> palette;
  palette.reserve(colours.size());
  for (const std::uint32_t c : colours) {
    palette.push_back(
        {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  return palette;
}

// Rows of width x height indices 0..15, one to a byte, packed two to a byte
// into a 4-bit palette picture; the first pixel of a byte goes in its high
// half, and an odd row's last pixel alone in the high half of its byte.
void PackNibbles(int width, int height, const std::uint8_t* indices, PngRows& rows) {
  const auto w = static_cast<std::size_t>(width);
  rows.bit_depth = 4;
  rows.colour_type = PNG_COLOR_TYPE_PALETTE;
  rows.row_bytes = (w + 1) / 2;
  rows.bytes.assign(rows.row_bytes * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* from = &indices[y * w];
    png_byte* to = &rows.bytes[y * rows.row_bytes];
    for (std::size_t x = 0; x + 1 < w; x += 2) {
      to[x / 2] = static_cast<png_byte>((from[x] & 15) << 4 | (from[x + 1] & 15));
    }
    if (w % 2 == 1) to[w / 2] = static_cast<png_byte>((from[w - 1] & 15) << 4);
  }
}

// A palette picture of 4 bits a pixel when the colours fit in 16, of 8
// when they fit in 256; else an RGB one.
PngRows RowsOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
  PngRows rows;
  Indexer indexer(256);
  std::vector<png_byte> indices(pixels.size());
  bool indexed = true;
  for (std::size_t i = 0; indexed && i < pixels.size(); ++i) {
    indexed = indexer.Index(pixels[i], indices[i]);
  }
  if (indexed) {
    rows.palette = PngPalette(indexer.palette);
    if (indexer.palette.size() <= 16) {
      PackNibbles(width, height, indices.data(), rows);
    } else {
      rows.bit_depth = 8;
      rows.colour_type = PNG_COLOR_TYPE_PALETTE;
      rows.row_bytes = static_cast<std::size_t>(width);
      rows.bytes = std::move(indices);
    }
    return rows;
  }
  rows.row_bytes = static_cast<std::size_t>(width) * 3;
  rows.bytes.resize(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rows.bytes[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rows.bytes[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rows.bytes[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }
  return rows;
}

// Encodes into an open file; false when libpng gave up.
bool Encode(std::FILE* file, int width, int height, const PngRows& rows, std::string& reason) {
  PngState s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnPngError, OnPngWarning);
  if (!s.png) {
    reason = "out of memory";
    return false;
  }
  s.info = png_create_info_struct(s.png);
  if (!s.info) {
    png_destroy_write_struct(&s.png, nullptr);
    reason = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(s.png))) {
    png_destroy_write_struct(&s.png, &s.info);
    return false;
  }
  png_init_io(s.png, file);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               rows.bit_depth, rows.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (rows.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(s.png, s.info, rows.palette.data(), static_cast<int>(rows.palette.size()));
    // Screen pictures are long runs of a few colours: rows of indices need
    // no filter, and the quick end of zlib packs them nearly as well.
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(s.png, kPaletteCompression);
  }
  png_write_info(s.png, s.info);
  for (int y = 0; y < height; ++y) {
    png_write_row(s.png, &rows.bytes[static_cast<std::size_t>(y) * rows.row_bytes]);
  }
  png_write_end(s.png, nullptr);
  png_destroy_write_struct(&s.png, &s.info);
  return true;
}

}  // namespace

namespace {

// The PNG of rows made ready for libpng, made in memory: only a whole
// picture goes to a file.
bool EncodeRows(int width, int height, const PngRows& rows, std::string& bytes,
                std::string& error) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&buffer, &size);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  std::string reason;
  bool ok = Encode(file, width, height, rows, reason);
  if (std::ferror(file) && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (ok) bytes.assign(buffer, size);
  std::free(buffer);
  if (!ok) error = reason.empty() ? "cannot make the picture" : reason;
  return ok;
}

bool SizeMatches(int width, int height, std::size_t pixels, std::string& error) {
  if (width <= 0 || height <= 0 ||
      pixels != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "picture size does not match its pixels";
    return false;
  }
  return true;
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, std::string& bytes,
               std::string& error) {
  if (!SizeMatches(width, height, pixels.size(), error)) return false;
  return EncodeRows(width, height, RowsOf(width, height, pixels), bytes, error);
}

bool EncodePalettePng(int width, int height, const std::vector<std::uint8_t>& indices,
                      const std::array<std::uint32_t, 16>& palette, std::string& bytes,
                      std::string& error) {
  if (!SizeMatches(width, height, indices.size(), error)) return false;
  PngRows rows;
  rows.palette = PngPalette(palette);
  PackNibbles(width, height, indices.data(), rows);
  return EncodeRows(width, height, rows, bytes, error);
}

bool WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& indices,
                     const std::array<std::uint32_t, 16>& palette, std::string& error) {
  std::string bytes;
  if (!EncodePalettePng(width, height, indices, palette, bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  return ReplaceFile(path, bytes, error);
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& error) {
  std::string bytes;
  if (!EncodePng(width, height, pixels, bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  return ReplaceFile(path, bytes, error);
}

}  // namespace morva
