#pragma once

#include <filesystem>
#include <optional>
#include <sstream>

namespace morva {

// Files were named without regard to case on the machines MORVA comes from,
// and users copy them over as "display.cfg" or "Test.mrv". Finds `path`
// itself, or else the first entry of its directory (in name order) whose
// name matches it ignoring the case of ASCII letters. None when neither
// exists or the directory cannot be listed.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path);

// Reads a text file, found as FindFileIgnoringCase finds it, and hands back
// its bytes to read from. A file that does not exist raises 53; a folder, a
// file that cannot be read, or anything but a regular file (a FIFO or a
// device, which could block the program for ever) raises 75, and so does a
// file too large to be a design or configuration file.
std::istringstream OpenToRead(const std::filesystem::path& path);

}  // namespace morva
