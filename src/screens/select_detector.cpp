#include "screens/select_detector.h"

#include "screens/screen_kit.h"

namespace morva {

void SelectDetector(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {8, 29, 14, 0, " Select Detector Type "},
      {9, 25, 15, 2, "1"},
      {9, 27, 0, 2, "Analog (Sinewave)"},
      {10, 25, 15, 2, "2"},
      {10, 27, 0, 2, "Analog (Triangular)"},
      {11, 25, 15, 2, "3"},
      {11, 27, 0, 2, "Analog (Sawtooth)"},
      {12, 25, 15, 2, "4"},
      {12, 27, 0, 2, "EX-OR (Equiv Analog Sinewave)"},
      {13, 25, 15, 2, "5"},
      {13, 27, 0, 2, "JK Master/Slave Flip Flop P/F"},
      {14, 25, 15, 2, "6"},
      {14, 27, 0, 2, "Tri-State  Flip Flop P/F"},
      {16, 31, 14, 0, " <CR> "},
      {16, 37, 10, 0, "for Default "},
  };
  FrameBox(program.video, 12, 40, 6, 36, 0, 15, 2);
  PrintTexts(program.video, kTexts);
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k >= '1' && k <= '6') {
      program.record.detector_type = static_cast<float>(k - '0');
      return;
    }
    if (k == key::kEnter) {
      program.record.detector_type = 1;
      return;
    }
  }
}

}  // namespace morva
