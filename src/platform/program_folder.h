#pragma once

#include <filesystem>
#include <system_error>

namespace morva {

// The folder that holds the running program, where its installed or built
// companions (the window module, the fonts, the default settings) are
// looked for. Empty when the system does not say where the program is.
// Written here in full, so that a build tool that takes only a few of the
// program's sources (the title font's drawer) needs nothing more.
[[nodiscard]] inline std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path();
}

}  // namespace morva
