// Text written in a colour pair as the screens write it. This file is built
// with the tests as it stands, and once with each of the mistakes below
// chosen by a macro, each of which must stop the compiler: the paper given
// before the ink, and the colours as bare numbers in a call or in a layout
// table.

#include "screens/screen_kit.h"

namespace morva {

void WriteInColours(Video& video) {
#if defined(MORVA_PAPER_BEFORE_INK)
  PrintAt(video, 1, 1, {paper::kBlue, ink::kYellow}, "text");
#elif defined(MORVA_BARE_NUMBERS)
  PrintAt(video, 1, 1, {ega::kYellow, ega::kBlue}, "text");
#elif defined(MORVA_BARE_NUMBERS_IN_TABLE)
  static constexpr ScreenText kTexts[] = {{1, 1, {14, 1}, "text"}};
  PrintTexts(video, kTexts);
#else
  PrintAt(video, 1, 1, {ink::kYellow, paper::kBlue}, "text");
#endif
}

}  // namespace morva
