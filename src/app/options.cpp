#include "app/options.h"

#include <cstdlib>

#include "platform/date_time.h"

namespace morva {

const char* const kUsage =
    "usage: morva [--scale N] [--aspect] [--fullscreen] [--lpt1 PATH] [--lpt2 PATH]\n"
    "       morva --headless --script FILE [--out DIR] [--now \"YYYY-MM-DD HH:MM:SS\"]\n"
    "             [--lpt1 PATH] [--lpt2 PATH]\n"
    "       morva analyze|synthesize|report|dump ...\n";

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& problem) {
  CommandLine line;
  bool have_script = false;
  bool have_out = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        problem = "option " + a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string text;
    if (a == "--help" || a == "-h") {
      line.help = true;
    } else if (a == "--headless") {
      line.headless = true;
    } else if (a == "--script") {
      if (!value(line.script)) return std::nullopt;
      have_script = true;
    } else if (a == "--out") {
      if (!value(line.out_dir)) return std::nullopt;
      have_out = true;
    } else if (a == "--now") {
      if (!value(text)) return std::nullopt;
      line.now = ParseDateTime(text);
      if (!line.now) {
        problem = "option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\"";
        return std::nullopt;
      }
    } else if (a == "--lpt1") {
      if (!value(line.options.printers.lpt1)) return std::nullopt;
    } else if (a == "--lpt2") {
      if (!value(line.options.printers.lpt2)) return std::nullopt;
    } else if (a == "--scale") {
      if (!value(text)) return std::nullopt;
      char* end = nullptr;
      const long scale = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || scale < 1 || scale > 8) {
        problem = "option --scale wants a whole number from 1 to 8, not \"" + text + "\"";
        return std::nullopt;
      }
      line.window.scale = static_cast<int>(scale);
    } else if (a == "--aspect") {
      line.window.aspect_4_3 = true;
    } else if (a == "--fullscreen") {
      line.window.fullscreen = true;
    } else {
      problem = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (!line.headless) {
    // Without --headless these would be dropped unseen: the window reads
    // no script, writes no snapshots and shows the real time.
    const char* lone = have_script ? "--script" : have_out ? "--out" : line.now ? "--now" : nullptr;
    if (lone) {
      problem = std::string("option ") + lone + " goes with --headless";
      return std::nullopt;
    }
  }
  if (line.headless && line.script.empty()) {
    problem = "--headless needs --script FILE";
    return std::nullopt;
  }
  return line;
}

}  // namespace morva
