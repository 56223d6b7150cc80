#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace morva {

// How the window shows the 640x350 screen: the window opens at a whole
// number times that size, or times the 4:3 shape of the original monitor
// (640x480 proportions), full screen from the start or not, and the bell
// sounds or not. Whatever size the window is then given, it shows the
// largest picture that fits; Alt+Enter toggles full screen while the
// program runs.
struct WindowOptions {
  int scale = 2;
  bool aspect_4_3 = false;
  bool fullscreen = false;
  bool mute = false;
};

// Opens the program's window. Gives nullptr and a one-line reason in `error`
// when no display can be had; the program then says so and stops rather than
// running unseen.
std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string& error);

}  // namespace morva
