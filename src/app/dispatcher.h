#pragma once

#include <span>

#include "program/program.h"

namespace morva {

// A screen's function: it draws, runs its key loop and returns the screen
// that comes next.
using ScreenFn = Screen (*)(Program& program);

// One screen of the dispatcher: its id, its name as traces show it, and its
// function (none for Quit, where the transition loop ends).
struct ScreenEntry {
  Screen screen;
  const char* name;
  ScreenFn run;
};

// Every screen of the dispatcher, in the order of the ids.
std::span<const ScreenEntry> ScreenTable();

// The name of a screen in the table ("Title", "BodePlot", ...).
const char* ScreenName(Screen screen);

// Runs one screen and returns the screen it names next (Quit runs nothing
// and names itself).
Screen RunScreen(Program& program, Screen screen);

// What runs each screen for the transition loop: RunScreen, or in a test a
// stand-in for some screens that leaves the others to RunScreen.
using ScreenRunner = Screen (*)(Program& program, Screen screen);

// The transition loop: runs `first`, then each screen the last one named,
// until Quit. A GoTo unwinding from inside a screen continues at its screen;
// a RunError, or memory running out (error 7), shows the error screen with
// the code and the screen it arose in (a PrinterFault also with the screen
// to go back to); EndProgram ends the loop with its
// status. The stack is as deep after a thousand screens as after one.
int RunScreens(Program& program, Screen first, ScreenRunner run = RunScreen);

// Runs the whole program on a backend: start-up, then the title screen.
// RestartProgram starts again on a fresh program state. When it has ended
// the backend is told so with the final screen. Returns the exit status.
int RunProgram(Backend& backend, const Options& options);

}  // namespace morva
