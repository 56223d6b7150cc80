/*
 * Draws the menu once, then reads keys until one of three picks the next screen; other keys are
 * ignored without redrawing.
 */
#include "app/selection_method_menu.h"

#include "screens/screen_kit.h"
#include "screens/small_menus.h"

namespace morva {

namespace {

// "Selection Method": M manual entry of data, S a previous design file.
void DrawSelectionMethodMenu(Program& program) {
  // The pieces of a line must meet: " M" fills columns 30 and 31, so its rest starts at 32, and "
  // ESC " fills 33 to 37.
  static constexpr ScreenText kTexts[] = {
      {8, 31, ega::kLightGreen, ega::kBlack, " Selection Method "},
      {11, 30, ega::kBrightWhite, ega::kLightCyan, " M"},
      {11, 32, ega::kBlack, ega::kLightCyan, "anual Entry of Data "},
      {13, 30, ega::kBrightWhite, ega::kLightCyan, " S"},
      {13, 32, ega::kBlack, ega::kLightCyan, "elect PreviouS File "},
      {16, 33, ega::kYellow, ega::kBlack, " ESC "},
      {16, 38, ega::kLightGreen, ega::kBlack, "Main Menu "},
  };
  DrawSmallMenu(program, kTexts);
}

}  // namespace

Screen SelectionMethodMenu(Program& program) {
  DrawSelectionMethodMenu(program);
  for (;;) {
    // Letters are folded to capitals, so 'm' works as 'M'.
    switch (UpperKey(ReadKey(program))) {
      case 'M':
        program.video.Text().Clear();
        return Screen::OldDesignEntry;
      case 'S':
        program.video.Text().Clear();
        return Screen::LoadDesignFile;
      case key::kEsc:
        // Going through Restart and not Title gives the program a fresh state, dropping the
        // current design.
        return Screen::Restart;
      default:
        break;
    }
  }
}

}  // namespace morva
