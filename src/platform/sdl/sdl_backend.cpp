// The SDL2 window backend (placeholder until the window lands: no display).
#include "platform/window.h"

namespace morva {

std::unique_ptr<Backend> OpenWindow(const WindowOptions&, std::string& error) {
  error = "no window available in this build";
  return nullptr;
}

}  // namespace morva
