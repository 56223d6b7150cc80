// Placeholder: writes an empty title font file until the converter lands.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* f = std::fopen(argv[2], "wb");
  return f && std::fclose(f) == 0 ? 0 : 1;
}
