#pragma once

#include <png.h>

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

}  // namespace morva::testing
