// The PNG reader of `morva dump` on any bytes. A picture that cannot be
// read leaves the screen as it was and says why in one line; one that is
// read puts an EGA colour in every pixel.

#include <string>

#include "dump/screen_picture.h"
#include "fuzz_support.h"
#include "platform/graphics_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morva;
  const auto file =
      fuzz::WriteScratchFile("picture.png", {reinterpret_cast<const char*>(data), size});

  GraphicsScreen screen;
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.SetPixel(x, y, (x * 7 + y) % 16);
  }
  screen.SetViewport(10, 10, 20, 20);
  const std::vector<std::uint8_t> before = screen.Pixels();

  std::string error;
  if (!ReadScreenPicture(file.string(), screen, error)) {
    FUZZ_REQUIRE(screen.Pixels() == before, "a picture that was not read changed the screen");
    FUZZ_REQUIRE(!error.empty() && error.find('\n') == std::string::npos, "reason: " + error);
    return 0;
  }
  FUZZ_REQUIRE(error.empty(), "a picture read with a complaint: " + error);
  for (std::uint8_t colour : screen.Pixels()) {
    FUZZ_REQUIRE(colour < 16, "colour " + std::to_string(colour));
  }
  return 0;
}
