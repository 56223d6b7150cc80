#pragma once

#include <cstdlib>
#include <string>

namespace morva::testing {

// Whether MORVA_UPDATE_GOLDENS=1 asks the golden tests to rewrite their
// files from what the program does instead of comparing with them.
inline bool UpdatingGoldens() {
  const char* update = std::getenv("MORVA_UPDATE_GOLDENS");
  return update != nullptr && std::string(update) == "1";
}

}  // namespace morva::testing
