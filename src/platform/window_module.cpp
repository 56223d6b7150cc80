// Opens the window through the window module, loaded from the program's own
// folders when the first window is wanted.

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/control_bytes.h"
#include "platform/program_folder.h"
#include "platform/window.h"

// The module's folder below the installed prefix, as the install rules put it.
#ifndef MORVA_MODULE_DIR
#define MORVA_MODULE_DIR "lib/morva"
#endif

namespace morva {

namespace {

namespace fs = std::filesystem;

// Beside the program, then in the prefix's module folder. The library path
// and the current folder are never searched: the module is code that runs
// inside the program.
std::vector<fs::path> ModulePlaces() {
  const fs::path folder = ProgramFolder();
  if (folder.empty()) return {};
  return {folder / kWindowModuleFile, folder.parent_path() / MORVA_MODULE_DIR / kWindowModuleFile};
}

}  // namespace

std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string& error) {
  // Never unloaded: the backend's code and the display libraries' state live
  // there until the program ends. Opened again, it is the same module.
  void* module = nullptr;
  std::string module_path;
  std::string failure;
  for (const fs::path& place : ModulePlaces()) {
    std::error_code ignored;
    if (!fs::is_regular_file(place, ignored)) continue;
    module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) {
      module_path = place.string();
      break;
    }
    const char* why = ::dlerror();
    failure = ShowControlBytes(why ? why : place.string());
  }
  if (!module && failure.empty()) {
    error = std::string("cannot open the window: ") + kWindowModuleFile +
            " is neither beside the program nor in ../" + MORVA_MODULE_DIR +
            " (batch commands and --headless work without it)";
    return nullptr;
  }
  if (!module) {
    error = "cannot load the window module: " + failure;
    return nullptr;
  }
  const auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(module, kWindowModuleEntry));
  if (!entry) {
    error = "the window module " + ShowControlBytes(module_path) +
            " belongs to another build of the program";
    return nullptr;
  }
  return std::unique_ptr<Backend>(entry(options, error));
}

}  // namespace morva
