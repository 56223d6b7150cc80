#pragma once

#include <filesystem>
#include <fstream>
#include <optional>

namespace morva {

// Files were named without regard to case on the machines MORVA comes from,
// and users copy them over as "display.cfg" or "Test.mrv". Finds `path`
// itself, or else the first entry of its directory (in name order) whose
// name matches it ignoring the case of ASCII letters. None when neither
// exists or the directory cannot be listed.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path);

// Opens a text file to read, found as FindFileIgnoringCase finds it. A file
// that does not exist raises 53; a folder or a file that cannot be read
// raises 75.
std::ifstream OpenToRead(const std::filesystem::path& path);

}  // namespace morva
