#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morva::testing {

// The pixels of a PNG picture, red, green and blue bytes, row by row, so that
// pictures compare by what they show and not by how zlib packed them.
struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> rgb;
  bool operator==(const Picture&) const = default;
};

// Reads a picture; none and a reason in `error` when it cannot be read.
inline Picture ReadPicture(const std::filesystem::path& path, std::string& error) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
      picture.width = image.width;
      picture.height = image.height;
      return picture;
    }
  }
  error = path.filename().string() + " is no readable PNG picture (" + image.message + ")";
  png_image_free(&image);
  return {};
}

// Writes 0xRRGGBB pixels, row by row, as an 8-bit picture in `format`,
// PNG_FORMAT_RGB or PNG_FORMAT_RGBA (every pixel opaque): other bytes than
// the program's own palette pictures, the same pixels. False and a reason
// in `error` when it cannot be written.
inline bool WritePicture(const std::filesystem::path& path, png_uint_32 width, png_uint_32 height,
                         const std::vector<std::uint32_t>& pixels, png_uint_32 format,
                         std::string& error) {
  std::vector<png_byte> bytes;
  for (const std::uint32_t p : pixels) {
    bytes.insert(bytes.end(), {static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8),
                               static_cast<png_byte>(p)});
    if (format & PNG_FORMAT_FLAG_ALPHA) bytes.push_back(0xFF);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) return true;
  error = path.filename().string() + " could not be written (" + image.message + ")";
  png_image_free(&image);
  return false;
}

}  // namespace morva::testing
