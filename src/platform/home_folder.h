#pragma once

#include <filesystem>
#include <string>

namespace morva {

// The folder of the user's own in which the program started from the desktop
// works: MORVA in the user's documents folder (XDG_DOCUMENTS_DIR, from the
// environment or from the user's user-dirs.dirs) when that folder exists,
// else MORVA in the home folder. Empty when no home folder is known.
std::filesystem::path HomeFolder();

// Makes `folder` (and the folders above it) when missing, and copies into it
// each of the default DISPLAY.CFG and MORVA.CFG that it lacks, from the
// installed share/morva/ (or the build's data/ folder) beside the program;
// a file the folder holds already, or anything else of that name, is never
// replaced. Gives false and a one-line reason when the folder cannot be
// made; a default that cannot be copied is left out, as the program then
// works with the built-in settings.
bool PrepareHomeFolder(const std::filesystem::path& folder, std::string& error);

// A file's path as the user reads it in a title: made absolute from the
// current folder, with "~" for the home folder ("~/MORVA/LPT1.PRN"). A path
// that cannot be made absolute is given as it is; in the web page, where
// files have only their names, every path is.
std::string PathForPeople(const std::string& path);

}  // namespace morva
