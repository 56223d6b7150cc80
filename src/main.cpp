// The program's entry: a batch command, a headless scripted session, or the
// window.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/dispatcher.h"
#include "app/options.h"
#include "cli/commands.h"
#include "platform/control_bytes.h"
#include "platform/home_folder.h"
#include "platform/script/script.h"
#include "platform/script/script_backend.h"
#include "platform/window.h"

// The leak checker reads its settings from the program itself, not from the
// window module: the desktop's message bus library, which SDL loads, keeps
// one buffer for good.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace {

using namespace morva;

int RunHeadless(const CommandLine& line) {
  ParsedScript parsed = LoadScript(line.script);
  if (parsed.error) {
    std::cerr << DescribeScriptError(line.script, *parsed.error) << "\n";
    return 2;
  }
  // The snapshots' folder is made before anything runs, so that a session
  // never plays for nothing into a folder that cannot be.
  std::error_code ec;
  std::filesystem::create_directories(line.out_dir, ec);
  if (ec || !std::filesystem::is_directory(line.out_dir, ec)) {
    std::cerr << "morva: cannot make the folder " << ShowWord(line.out_dir, kShownPathColumns)
              << ": " << (ec ? ec.message() : "a file of that name is in the way") << "\n";
    return 2;
  }
  ScriptBackend backend(std::move(parsed.script), line.out_dir, line.now);
  return backend.Finish(RunProgram(backend, line.options));
}

// --home: the user's MORVA folder becomes the working folder, as the desktop
// menu starts the program; a script and a snapshot folder named on the
// command line stay where they were named.
bool MoveToHomeFolder(CommandLine& line) {
  std::error_code ec;
  if (!line.script.empty()) line.script = std::filesystem::absolute(line.script, ec).string();
  line.out_dir = std::filesystem::absolute(line.out_dir, ec).string();
  const std::filesystem::path folder = HomeFolder();
  std::string error;
  if (folder.empty()) {
    error = "no home folder is known (set HOME)";
  } else if (PrepareHomeFolder(folder, error)) {
    std::filesystem::current_path(folder, ec);
    if (!ec) return true;
    error = "cannot work in " + ShowControlBytes(folder.string()) + ": " + ec.message();
  }
  std::cerr << "morva: " << error << "\n";
  return false;
}

int RunInteractive(const CommandLine& given) {
  CommandLine line = given;
  if (line.home && !MoveToHomeFolder(line)) return 1;
  if (line.headless) return RunHeadless(line);
  std::string error;
  std::unique_ptr<Backend> window = OpenWindow(line.window, error);
  if (!window) {
    std::cerr << "morva: " << error << "\n";
    return 1;
  }
  return RunProgram(*window, line.options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return morva::RunCommandLine(args, std::cout, std::cerr, RunInteractive);
}
