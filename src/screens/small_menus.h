#pragma once

#include "program/program.h"

// The two small menus of the main menu's roads, drawn on a cleared blue text
// screen; the keys that follow each drawing belong to the screen that shows
// it.
namespace morva {

// "Enter 2nd Order Type": 1 Type II Active, 2 Type I Passive.
void ChooseLoopType(Program& program);

// The loop type menu with its keys: 1 sets the active loop, 2 the passive
// loop, and the answer is true; Esc leaves the loop type as it was and
// answers false. Other keys are ignored.
bool AskLoopType(Program& program);

// "Selection Method": M manual entry of data, S a previous design file.
void ChooseSelectionMethod(Program& program);

}  // namespace morva
