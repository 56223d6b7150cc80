/*
 * Compares each name with program.showing, then stores and forwards only a change.
 */
#include "program/showing.h"

namespace morva {

void TellShowing(Program& program, const std::string& name) {
  if (name == program.showing) return;
  program.showing = name;
  program.backend->ScreenShown(name);
}

}  // namespace morva
