/*
 * Maps the yes or no of AskLoopType to the next screen.
 */
#include "app/loop_type_menu.h"

#include "screens/small_menus.h"

namespace morva {

Screen LoopTypeMenu(Program& program) {
  return AskLoopType(program) ? Screen::NewDesignEntry : Screen::Title;
}

}  // namespace morva
