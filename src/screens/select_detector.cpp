#include "screens/select_detector.h"

#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

void SelectDetector(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {8, 29, ega::kYellow, ega::kBlack, " Select Detector Type "},
      {9, 25, ega::kBrightWhite, ega::kGreen, "1"},
      {9, 27, ega::kBlack, ega::kGreen, "Analog (Sinewave)"},
      {10, 25, ega::kBrightWhite, ega::kGreen, "2"},
      {10, 27, ega::kBlack, ega::kGreen, "Analog (Triangular)"},
      {11, 25, ega::kBrightWhite, ega::kGreen, "3"},
      {11, 27, ega::kBlack, ega::kGreen, "Analog (Sawtooth)"},
      {12, 25, ega::kBrightWhite, ega::kGreen, "4"},
      {12, 27, ega::kBlack, ega::kGreen, "EX-OR (Equiv Analog Sinewave)"},
      {13, 25, ega::kBrightWhite, ega::kGreen, "5"},
      {13, 27, ega::kBlack, ega::kGreen, "JK Master/Slave Flip Flop P/F"},
      {14, 25, ega::kBrightWhite, ega::kGreen, "6"},
      {14, 27, ega::kBlack, ega::kGreen, "Tri-State  Flip Flop P/F"},
      {16, 31, ega::kYellow, ega::kBlack, " <CR> "},
      {16, 37, ega::kLightGreen, ega::kBlack, "for Default "},
  };
  const Showing showing(program, "DetectorMenu");
  FrameBox(program.video, {12, 40, 6, 36}, ega::kBlack, ega::kBrightWhite, ega::kGreen);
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
