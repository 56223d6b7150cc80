#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// Encodes into an open file; false when libpng gave up.
bool Encode(std::FILE* file, int width, int height, const png_byte* rgb_rows, std::string& reason) {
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
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  for (int y = 0; y < height; ++y) {
    png_write_row(s.png, rgb_rows + static_cast<std::size_t>(y) * width * 3);
  }
  png_write_end(s.png, nullptr);
  png_destroy_write_struct(&s.png, &s.info);
  return true;
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, std::string& bytes,
               std::string& error) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "picture size does not match its pixels";
    return false;
  }
  std::vector<png_byte> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }
  // The picture is made in memory; only a whole one goes to a file.
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&buffer, &size);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  std::string reason;
  bool ok = Encode(file, width, height, rgb.data(), reason);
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

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& error) {
  std::string bytes;
  if (!EncodePng(width, height, pixels, bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  if (const std::optional<FileFault> fault = ReplaceFile(path, bytes)) {
    error = fault->Describe();
    return false;
  }
  return true;
}

}  // namespace morva
