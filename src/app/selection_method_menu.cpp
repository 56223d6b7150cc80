#include "app/selection_method_menu.h"

#include "screens/screen_kit.h"
#include "screens/small_menus.h"

namespace morva {

Screen SelectionMethodMenu(Program& program) {
  ChooseSelectionMethod(program);
  for (;;) {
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
