/*
 * Loads a saved PNG onto the graphics screen, reducing each pixel to an EGA colour number. The
 * picture is checked and decoded completely into memory before the first pixel is drawn, so each
 * failure returns with the screen untouched.
 */
#include "dump/screen_picture.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/palette.h"

namespace morva {

int NearestEgaColour(std::uint32_t rgb) {
  const auto part = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); };
  int best = 0;
  // -1 marks that no colour has been measured yet. The strict comparison below then lets a later
  // colour win only when it is closer, which settles ties.
  long best_distance = -1;
  for (int i = 0; i < static_cast<int>(kEgaPalette.size()); ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = part(rgb, shift) - part(kEgaPalette[i], shift);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

bool ReadScreenPicture(const std::string& path, GraphicsScreen& screen, std::string& error) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = path + " cannot be opened";
    return false;
  }
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    error = path + " is not a PNG picture";
    return false;
  }
  // The signature test consumed 8 bytes, and libpng expects to read the file from its signature
  // on.
  std::rewind(file.get());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    error = path + " is not a readable PNG picture (" + image.message + ")";
    return false;
  }
  constexpr int kW = GraphicsScreen::kWidth;
  constexpr int kH = GraphicsScreen::kHeight;
  if (image.width != kW || image.height != kH) {
    error = path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " pixels, not a 640x350 screen picture";
    // A successful begin leaves libpng holding read state, which has to be released when finish is
    // not reached.
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  // Zeroed, so that a picture with transparency lies on black.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image), 0);
  // The row stride of 0 means tightly packed rows, which the index arithmetic below relies on.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = path + " is not a readable PNG picture (" + image.message + ")";
    png_image_free(&image);
    return false;
  }
  screen.ResetViewport();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Three bytes per pixel, row after row: at a width of 640, x = 1 and y = 2 start at byte (2
      // * 640 + 1) * 3 = 3843.
      const png_byte* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
      screen.SetPixel(x, y, NearestEgaColour((std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]));
    }
  }
  return true;
}

}  // namespace morva
