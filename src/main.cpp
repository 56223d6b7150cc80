// The program's entry: a batch command, a headless scripted session, or the
// window.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/options.h"
#include "cli/commands.h"
#include "platform/script/script.h"
#include "platform/script/script_backend.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  using namespace morva;
  const std::vector<std::string> args(argv + 1, argv + argc);

  if (const int status = RunBatchCommand(args, std::cout, std::cerr); status >= 0) {
    return status;
  }

  std::string problem;
  const std::optional<CommandLine> line = ParseCommandLine(args, problem);
  if (!line) {
    std::cerr << "morva: " << problem << "\n";
    return 2;
  }
  if (line->help) {
    std::cout << kUsage;
    return 0;
  }

  if (line->headless) {
    const ParsedScript parsed = LoadScript(line->script);
    if (parsed.error) {
      std::cerr << DescribeScriptError(line->script, *parsed.error) << "\n";
      return 2;
    }
    ScriptBackend backend(parsed.script, line->out_dir, line->now);
    return backend.Finish(RunProgram(backend, line->options));
  }

  std::string error;
  std::unique_ptr<Backend> window = OpenWindow(line->window, error);
  if (!window) {
    std::cerr << "morva: " << error << "\n";
    return 1;
  }
  return RunProgram(*window, line->options);
}
