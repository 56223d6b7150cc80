#pragma once

#include <span>

#include "program/program.h"
#include "screens/screen_kit.h"

// The loop type menu of the main menu's roads, and the frame that it and the
// selection method menu share.
namespace morva {

// The loop type menu with its keys: 1 sets the active loop, 2 the passive
// loop, and the answer is true; Esc leaves the loop type as it was and
// answers false. Other keys are ignored.
bool AskLoopType(Program& program);

// The frame of both small menus on a cleared blue text screen, with the
// menu's texts in it.
void DrawSmallMenu(Program& program, std::span<const ScreenText> texts);

}  // namespace morva
