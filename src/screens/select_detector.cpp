/*
 * Lays a framed list of six numbered detector types on the text screen and reads keys until one of
 * them settles the type in the design record. The function never clears the screen, and it has no
 * way out that leaves the type unset: keys outside the list just go round the loop again.
 */
#include "screens/select_detector.h"

#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

void SelectDetector(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {8, 29, {ink::kYellow, paper::kBlack}, " Select Detector Type "},
      {9, 25, {ink::kBrightWhite, paper::kGreen}, "1"},
      {9, 27, {ink::kBlack, paper::kGreen}, "Analog (Sinewave)"},
      {10, 25, {ink::kBrightWhite, paper::kGreen}, "2"},
      {10, 27, {ink::kBlack, paper::kGreen}, "Analog (Triangular)"},
      {11, 25, {ink::kBrightWhite, paper::kGreen}, "3"},
      {11, 27, {ink::kBlack, paper::kGreen}, "Analog (Sawtooth)"},
      {12, 25, {ink::kBrightWhite, paper::kGreen}, "4"},
      {12, 27, {ink::kBlack, paper::kGreen}, "EX-OR (Equiv Analog Sinewave)"},
      {13, 25, {ink::kBrightWhite, paper::kGreen}, "5"},
      {13, 27, {ink::kBlack, paper::kGreen}, "JK Master/Slave Flip Flop P/F"},
      {14, 25, {ink::kBrightWhite, paper::kGreen}, "6"},
      {14, 27, {ink::kBlack, paper::kGreen}, "Tri-State  Flip Flop P/F"},
      {16, 31, {ink::kYellow, paper::kBlack}, " <CR> "},
      {16, 37, {ink::kLightGreen, paper::kBlack}, "for Default "},
  };
  const Showing showing(program, "DetectorMenu");
  FrameBox(program.video, {12, 40, 6, 36}, {ink::kBrightWhite, paper::kBlack}, paper::kGreen);
  PrintTexts(program.video, kTexts);
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k >= '1' && k <= '6') {
      // The key's distance from '0' is the type number, so '4' stores 4.0. The range test before
      // it keeps the result within 1 to 6.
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
