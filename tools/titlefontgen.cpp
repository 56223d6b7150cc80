// Draws the fonts of the built title font file into pixels and writes them
// out as a C++ source file, for an edition of the program that carries the
// title font built in and reads no font file (the web page).
//
//   titlefontgen tmsrb.fon OUTPUT.cpp
//
// Each font is drawn as the title screen draws it from the file, so the
// built-in fonts paint the same pixels. The build fails if the file cannot
// be read or a font cannot be drawn.

#include <cstdio>
#include <string>
#include <vector>

#include "gtext/raster_font.h"

int main(int argc, char** argv) {
  using namespace morva;
  if (argc != 3) {
    std::fprintf(stderr, "usage: titlefontgen FONT_FILE OUTPUT.cpp\n");
    return 2;
  }
  FontFileProblem problem = FontFileProblem::kNone;
  const auto file = OpenFontFile(argv[1], problem);
  if (!file) {
    std::fprintf(
        stderr, "titlefontgen: %s: %s\n", argv[1],
        problem == FontFileProblem::kNotFound ? "cannot be read" : "not a file of raster fonts");
    return 1;
  }
  std::vector<RasterFont> fonts(static_cast<std::size_t>(file->FontCount()));
  for (int i = 0; i < file->FontCount(); ++i) {
    if (!file->Draw(i, fonts[static_cast<std::size_t>(i)])) {
      std::fprintf(stderr, "titlefontgen: %s: font %d cannot be drawn\n", argv[1], i + 1);
      return 1;
    }
  }
  const std::vector<std::uint8_t> packed = PackRasterFonts(fonts);

  const std::string temporary = std::string(argv[2]) + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(out,
               "// Made by titlefontgen from the title font file: %d fonts drawn into pixels.\n"
               "#include \"gtext/raster_font.h\"\n\n"
               "namespace morva {\n\n"
               "namespace {\n\n"
               "constexpr std::uint8_t kPacked[%zu] = {\n",
               file->FontCount(), packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    std::fprintf(out, "%s0x%02X,%s", i % 16 == 0 ? "    " : "", packed[i],
                 i % 16 == 15 || i + 1 == packed.size() ? "\n" : " ");
  }
  std::fprintf(out,
               "};\n\n"
               "}  // namespace\n\n"
               "std::span<const std::uint8_t> BuiltInTitleFontBytes() {\n"
               "  return kPacked;\n"
               "}\n\n"
               "}  // namespace morva\n");
  const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
