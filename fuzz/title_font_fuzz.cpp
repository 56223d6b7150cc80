// The title font file on any bytes, through the graphics text facility as
// the title screen uses it. No operation fails or crashes: a file that is
// not a font file registers nothing and then nothing is drawn; at most the
// capacity is registered and loaded; text is painted only in the ink
// colour and only inside the viewport.

#include <string>

#include "fuzz_support.h"
#include "gtext/graphics_text.h"
#include "platform/graphics_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morva;
  const auto file =
      fuzz::WriteScratchFile("tmsrb.fon", {reinterpret_cast<const char*>(data), size});

  GraphicsText text;
  text.SetFontCapacity(6, 6);
  const int registered = text.RegisterFontFile(file.string());
  FUZZ_REQUIRE(registered >= 0 && registered <= 6, std::to_string(registered) + " fonts");
  FUZZ_REQUIRE(registered == text.RegisteredCount(), "the count and the result disagree");
  if (registered == 0) {
    FUZZ_REQUIRE(text.LastError() != GraphicsText::Error::kNone, "nothing registered, no error");
  }
  const int loaded = text.LoadFontSet("n1 / n2 / n3 /n4 / n5 / n6");
  FUZZ_REQUIRE(loaded >= 0 && loaded <= registered, std::to_string(loaded) + " fonts loaded");
  text.UseFont(4);
  FUZZ_REQUIRE(text.CurrentFont() == (loaded == 0 ? 0 : (4 - 1) % loaded + 1),
               "font " + std::to_string(text.CurrentFont()));

  // The title's panel: the text must stay in it.
  GraphicsScreen screen;
  const Viewport panel{160, 190, 470, 300};
  screen.SetViewport(panel.x1, panel.y1, panel.x2, panel.y2);
  constexpr int kInk = 14;
  text.SetTextInk(kInk);
  const int width = text.DrawFontText(screen, 187, 195, "MORVA Version 2.00 \xC4\xE9\xFF\x01");
  FUZZ_REQUIRE(width >= 0, "width " + std::to_string(width));
  if (loaded == 0) FUZZ_REQUIRE(width == 0, "a width without a font");
  text.ForgetFontFiles();
  // The loaded fonts stay usable.
  (void)text.DrawFontText(screen, -1e9f, 1e9f, "far away");
  (void)text.DrawFontText(screen, 465, 295, "corner");
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      const int colour = screen.GetPixel(x, y);
      if (colour == 0) continue;
      FUZZ_REQUIRE(colour == kInk, "colour " + std::to_string(colour));
      FUZZ_REQUIRE(x >= panel.x1 && x <= panel.x2 && y >= panel.y1 && y <= panel.y2,
                   "a pixel at " + std::to_string(x) + "," + std::to_string(y));
    }
  }
  return 0;
}
