#pragma once

#include "program/program.h"

namespace morva {

// The graphics title screen with the main menu (ReturnToTitle): draws it,
// then reads keys until F1, F2, F3 or Esc. The design record and the flags
// keep their values.
Screen TitleScreen(Program& program);

// Draws the title picture alone, without reading keys.
void DrawTitle(Program& program);

}  // namespace morva
