/*
 * Draws the fixed texts of the menu, then loops on the keyboard until a key names the next screen,
 * which goes back to the caller as a Screen value. No choice is stored in the program here; the
 * returned value alone carries it.
 */
#include "app/selection_method_menu.h"

#include "screens/screen_kit.h"
#include "screens/small_menus.h"

namespace morva {

namespace {

// "Selection Method": M manual entry of data, S a previous design file.
void DrawSelectionMethodMenu(Program& program) {
  // The M and S stand in entries of their own, in bright white. Each is two cells wide with its
  // blank, so the rest of its caption starts two columns on, at 32.
  static constexpr ScreenText kTexts[] = {
      {8, 31, {ink::kLightGreen, paper::kBlack}, " Selection Method "},
      {11, 30, {ink::kBrightWhite, paper::kLightCyan}, " M"},
      {11, 32, {ink::kBlack, paper::kLightCyan}, "anual Entry of Data "},
      {13, 30, {ink::kBrightWhite, paper::kLightCyan}, " S"},
      {13, 32, {ink::kBlack, paper::kLightCyan}, "elect PreviouS File "},
      {16, 33, {ink::kYellow, paper::kBlack}, " ESC "},
      {16, 38, {ink::kLightGreen, paper::kBlack}, "Main Menu "},
  };
  DrawSmallMenu(program, kTexts);
}

}  // namespace

Screen SelectionMethodMenu(Program& program) {
  DrawSelectionMethodMenu(program);
  for (;;) {
    // UpperKey folds the case, so m and M choose alike.
    switch (UpperKey(ReadKey(program))) {
      case 'M':
        program.video.Text().Clear();
        return Screen::OldDesignEntry;
      case 'S':
        program.video.Text().Clear();
        return Screen::LoadDesignFile;
      case key::kEsc:
        return Screen::Restart;
      default:
        break;
    }
  }
}

}  // namespace morva
