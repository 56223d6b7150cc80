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
//
// The window is a module of its own (the SDL backend, kWindowModuleFile),
// loaded only here, so that the batch commands and headless sessions start
// without SDL and the display and sound libraries it brings. The module is
// looked for beside the program (a build folder), then in the module folder
// of the prefix the program is installed in (lib/ARCH/morva); nowhere else.
std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string& error);

inline constexpr char kWindowModuleFile[] = "morva-sdl.so";

// The module's one entry point: a backend that the caller owns, or nullptr
// and a one-line reason. The number in its name changes with this
// interface, so that a module of another build is refused rather than run.
#define MORVA_WINDOW_MODULE_ENTRY morva_open_window_1
#define MORVA_STRINGIFY_NAME(name) #name
#define MORVA_NAME_STRING(name) MORVA_STRINGIFY_NAME(name)
inline constexpr char kWindowModuleEntry[] = MORVA_NAME_STRING(MORVA_WINDOW_MODULE_ENTRY);
using WindowModuleEntry = Backend* (*)(const WindowOptions& options, std::string& error);

}  // namespace morva
