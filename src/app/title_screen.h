#pragma once

#include "program/program.h"

namespace morva {

// Start-up: text mode, the file naming, the configuration files, the
// defaults. Run at the start of the program and after every restart, on a
// fresh program state.
void StartUp(Program& program);

// The graphics title screen with the main menu (ReturnToTitle): draws it,
// then reads keys until F1, F2, F3 or Esc. The design record and the flags
// keep their values.
Screen TitleScreen(Program& program);

// Draws the title picture alone, without reading keys.
void DrawTitle(Program& program);

// The loop type menu (ChooseLoopType and its keys).
Screen LoopTypeMenu(Program& program);

// The selection method menu (ChooseSelectionMethod and its keys).
Screen SelectionMethodMenu(Program& program);

// Quit: white on black, text mode, and the program ends.
void QuitProgram(Program& program);

}  // namespace morva
