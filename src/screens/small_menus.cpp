/*
 * Draws the small framed menus and runs the one that picks the loop type. AskLoopType draws its
 * page once, then reads keys until one gives an answer, and writes the record only for 1 or 2.
 */
#include "screens/small_menus.h"

#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

void DrawSmallMenu(Program& program, std::span<const ScreenText> texts) {
  TextScreen& t = program.video.Text();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  // The frame comes before the texts because its panel would otherwise cover them.
  FrameBox(t, {12, 40, 6, 40}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  PrintTexts(program.video, texts);
}

namespace {

// "Enter 2nd Order Type": 1 Type II Active, 2 Type I Passive.
void ChooseLoopType(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {8, 29, {ink::kYellow, paper::kBlack}, " Enter 2nd Order Type "},
      {11, 32, {ink::kBrightWhite, paper::kLightCyan}, "1"},
      {11, 34, {ink::kBlack, paper::kLightCyan}, "Type II Active"},
      {13, 32, {ink::kBrightWhite, paper::kLightCyan}, "2"},
      {13, 34, {ink::kBlack, paper::kLightCyan}, "Type  I Passive"},
      {16, 32, {ink::kYellow, paper::kBlack}, " ESC  Main Menu "},
  };
  DrawSmallMenu(program, kTexts);
}

}  // namespace

bool AskLoopType(Program& program) {
  const Showing showing(program, "LoopTypeMenu");
  ChooseLoopType(program);
  for (;;) {
    switch (UpperKey(ReadKey(program))) {
      case '1':
        program.record.loop_type = kActiveLoop;
        return true;
      case '2':
        program.record.loop_type = kPassiveLoop;
        return true;
      case key::kEsc:
        // Nothing was chosen and the record still holds its earlier loop type, so the caller has
        // to test the answer before it goes on with a design.
        return false;
      default:
        break;
    }
  }
}

}  // namespace morva
