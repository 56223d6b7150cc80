/*
 * Prints one word, ignores its arguments and reports success.
 */
#include <cstdio>

int main() {
  std::puts("MORVA");
  return 0;
}
