/*
 * Writes drawn fonts into one compact byte string and reads them back. Packing and unpacking walk
 * the same fields in the same order, so a change to one needs the same change in the other.
 * Unpacking takes all its bytes through a bounds-checked reader and gives up at the first value
 * that does not fit, returning no fonts rather than some.
 */
#include "gtext/raster_font.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace morva {

namespace {

// The packing: "RFNT", the number of fonts (16 bits), then per font its
// height (16 bits) and per character its advance, left and top (signed
// 16 bits), width and rows (16 bits) and its pixels, eight to a byte, the
// first in the highest bit, row after row without padding. Numbers are
// little-endian.
constexpr char kMagic[4] = {'R', 'F', 'N', 'T'};
// Larger than any raster font anyone would put on a 640x350 screen.
constexpr int kMostFonts = 64;
// Limits cell height, glyph width and glyph rows when unpacking, so that a damaged size asks for
// at most 255 * 255 pixels per character.
constexpr int kMostPixels = 255;

void Put16(std::vector<std::uint8_t>& out, int value) {
  // Negative values keep their two's complement bits: -2 is stored as FE FF, and Signed16 turns it
  // back into -2.
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Take(std::size_t count, std::span<const std::uint8_t>& taken) {
    // `at_` never passes the end, so the subtraction cannot wrap; adding `count` to `at_` instead
    // could overflow. A refused read leaves the position where it was.
    if (bytes_.size() - at_ < count) return false;
    taken = bytes_.subspan(at_, count);
    at_ += count;
    return true;
  }
  bool Unsigned16(int& value) {
    std::span<const std::uint8_t> b;
    if (!Take(2, b)) return false;
    value = b[0] | b[1] << 8;
    return true;
  }
  bool Signed16(int& value) {
    if (!Unsigned16(value)) return false;
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::size_t PackedPixelBytes(int width, int rows) {
  // Rounds up to whole bytes for the glyph, not for each row: 9 by 3 pixels are 27 bits, hence 4
  // bytes.
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) + 7) / 8;
}

bool UnpackChar(Reader& in, CharImage& image) {
  if (!in.Signed16(image.advance) || !in.Signed16(image.left) || !in.Signed16(image.top) ||
      !in.Unsigned16(image.width) || !in.Unsigned16(image.rows))
    return false;
  // Checked before the sizes are used to take bytes or allocate pixels. A width or height of 0
  // passes and gives an image without pixels.
  if (image.width > kMostPixels || image.rows > kMostPixels) return false;
  std::span<const std::uint8_t> packed;
  if (!in.Take(PackedPixelBytes(image.width, image.rows), packed)) return false;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.rows, 0);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
  return true;
}

}  // namespace

std::vector<std::uint8_t> PackRasterFonts(const std::vector<RasterFont>& fonts) {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  Put16(out, static_cast<int>(fonts.size()));
  for (const RasterFont& font : fonts) {
    Put16(out, font.height);
    for (const CharImage& image : font.chars) {
      Put16(out, image.advance);
      Put16(out, image.left);
      Put16(out, image.top);
      Put16(out, image.width);
      Put16(out, image.rows);
      std::vector<std::uint8_t> packed(PackedPixelBytes(image.width, image.rows), 0);
      // The size from width and rows rules: surplus pixels are not written, and absent ones stay
      // 0.
      for (std::size_t i = 0; i < image.pixels.size() && i / 8 < packed.size(); ++i)
        if (image.pixels[i]) packed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
      out.insert(out.end(), packed.begin(), packed.end());
    }
  }
  return out;
}

std::optional<std::vector<RasterFont>> UnpackRasterFonts(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  std::span<const std::uint8_t> magic;
  if (!in.Take(sizeof kMagic, magic) || !std::equal(magic.begin(), magic.end(), std::begin(kMagic)))
    return std::nullopt;
  int count = 0;
  if (!in.Unsigned16(count) || count > kMostFonts) return std::nullopt;
  std::vector<RasterFont> fonts(static_cast<std::size_t>(count));
  for (RasterFont& font : fonts) {
    if (!in.Unsigned16(font.height) || font.height < 1 || font.height > kMostPixels)
      return std::nullopt;
    for (CharImage& image : font.chars)
      if (!UnpackChar(in, image)) return std::nullopt;
  }
  // Bytes left over mean the data is not this packing. A count of 0 with nothing after it is valid
  // and gives an empty list, not nullopt.
  if (!in.AtEnd()) return std::nullopt;
  return fonts;
}

}  // namespace morva
