#include "app/loop_type_menu.h"

#include "screens/screen_kit.h"
#include "screens/small_menus.h"

namespace morva {

Screen LoopTypeMenu(Program& program) {
  ChooseLoopType(program);
  for (;;) {
    switch (UpperKey(ReadKey(program))) {
      case '1':
        program.record.loop_type = kActiveLoop;
        return Screen::NewDesignEntry;
      case '2':
        program.record.loop_type = kPassiveLoop;
        return Screen::NewDesignEntry;
      case key::kEsc:
        return Screen::Title;
      default:
        break;
    }
  }
}

}  // namespace morva
