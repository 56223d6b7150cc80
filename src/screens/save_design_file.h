#pragma once

#include "program/program.h"

namespace morva {

// "Enter New Design File Name  (.MRV assumed)": lists the design files of
// the current directory, reads a name and writes the design under it,
// replacing a file of that name without asking, then shows "Design File
// Created" for two seconds. Returns false after an empty name ("No File
// Saved!"), true after a save; the screen is its own until it returns.
// The option menu calls it between SaveScreen and RestoreScreen. A failed
// save leaves an old file of that name as it was and raises its error; the
// error screen opens this dialogue again after a bad name.
[[nodiscard]] bool SaveDesignFile(Program& program);

// The dialogue as a screen of its own, where the error screen opens it again
// after a bad name: whether the design was saved or not, the results page
// and the option menu follow, drawn anew.
Screen SaveDesignFileScreen(Program& program);

}  // namespace morva
