// Placeholder: writes an empty glyph table until the console-font reader lands.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* f = std::fopen(argv[2], "w");
  if (!f) return 1;
  std::fputs(
      "#include \"platform/glyphs.h\"\nnamespace morva {\n"
      "const Glyph& Cp437Glyph(std::uint8_t) { static const Glyph g{}; return g; }\n"
      "char32_t Cp437ToUnicode(std::uint8_t c) { return c < 32 ? U' ' : c; }\n}\n",
      f);
  return std::fclose(f) == 0 ? 0 : 1;
}
