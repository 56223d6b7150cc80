#pragma once

#include "program/program.h"

namespace morva {

// Runs one screen and returns the screen it names next.
Screen RunScreen(Program& program, Screen screen);

// The transition loop: runs `first`, then each screen the last one named,
// until Quit. A GoTo unwinding from inside a screen continues at its screen;
// a RunError shows the error screen; EndProgram ends the loop with its
// status. The stack is as deep after a thousand screens as after one.
int RunScreens(Program& program, Screen first);

// Runs the whole program on a backend: start-up, then the title screen.
// RestartProgram starts again on a fresh program state. Returns the exit
// status.
int RunProgram(Backend& backend, const Options& options);

}  // namespace morva
