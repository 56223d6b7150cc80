#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"
#include "program/program.h"

namespace morva {

// The interactive program's command line (the batch commands have their
// own).
struct CommandLine {
  bool help = false;
  bool headless = false;
  std::string script;
  std::string out_dir = ".";
  std::optional<DateTime> now;
  Options options;
  WindowOptions window;
};

extern const char* const kUsage;

// Parses the options; on bad input returns nothing and says why in one line.
// --script, --out and --now go with --headless only.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& problem);

}  // namespace morva
