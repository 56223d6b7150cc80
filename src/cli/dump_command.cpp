// `morva dump PICTURE.png [--config DISPLAY.CFG] [-o FILE]`: prints a saved
// screen picture as the screen dump of the plot screens would.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>

#include "cli/commands.h"
#include "cli/engine_errors.h"
#include "dump/screen_dump.h"
#include "dump/screen_picture.h"
#include "platform/run_error.h"

namespace morva {
namespace {

constexpr const char* kUsage = "usage: morva dump PICTURE.png [--config DISPLAY.CFG] [-o FILE]";

struct DumpOptions {
  std::string picture;
  std::optional<std::string> config;
  std::optional<std::string> output;
};

std::optional<DumpOptions> ParseDumpOptions(const std::vector<std::string>& args,
                                            std::ostream& err) {
  DumpOptions options;
  bool have_picture = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--config" || word == "-o") {
      if (i + 1 >= args.size()) {
        err << "morva: dump: " << word << " needs a file name\n";
        return std::nullopt;
      }
      (word == "-o" ? options.output : options.config) = args[++i];
    } else if (word.size() > 1 && word[0] == '-') {
      err << "morva: dump: unknown option " << word << "\n";
      return std::nullopt;
    } else if (have_picture) {
      err << "morva: dump: one picture at a time (" << word << ")\n";
      return std::nullopt;
    } else {
      options.picture = word;
      have_picture = true;
    }
  }
  if (!have_picture) {
    err << kUsage << "\n";
    return std::nullopt;
  }
  return options;
}

// Reads the ten numbers of a DISPLAY.CFG: number fields separated by blanks,
// commas or line ends, each taken as a single-precision value; the integer
// settings round to the nearest (halves to even). A missing file raises 53,
// a short one 62, an integer setting beyond 16 bits 6.
DumpSettings ReadDumpSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(err::kFileNotFound);
  float values[10];
  for (float& value : values) {
    std::string field;
    char c;
    while (in.get(c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',')) {
    }
    if (!in) Fail(err::kInputPastEnd);
    do {
      if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
      field.push_back(c == 'D' || c == 'd' ? 'E' : c);
    } while (in.get(c));
    char* end = nullptr;
    const double number = std::strtod(field.c_str(), &end);
    value = end == field.c_str() ? 0.0f : static_cast<float>(number);
  }
  const auto whole = [](float v) {
    const float r = std::nearbyint(v);
    if (!(r >= std::numeric_limits<std::int16_t>::min() &&
          r <= std::numeric_limits<std::int16_t>::max())) {
      Fail(err::kOverflow);
    }
    return static_cast<std::int16_t>(r);
  };
  DumpSettings s;
  s.PrinterKind = whole(values[0]);
  s.PrinterPort = whole(values[1]);
  s.PrinterMode = whole(values[2]);
  s.XScale = values[3];
  s.YScale = values[4];
  s.InvertDots = whole(values[5]);
  s.RotateImage = whole(values[6]);
  s.NoFormFeed = whole(values[7]);
  s.ScreenMaxX = whole(values[8]);
  s.ScreenMaxY = whole(values[9]);
  return s;
}

DumpSettings LoadSettings(const DumpOptions& options) {
  if (options.config) return ReadDumpSettingsFile(*options.config);
  if (std::filesystem::exists("DISPLAY.CFG")) return ReadDumpSettingsFile("DISPLAY.CFG");
  return DefaultDumpSettings();
}

}  // namespace

int RunDumpCommand(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  const std::optional<DumpOptions> options = ParseDumpOptions(args, err);
  if (!options) return 2;
  Video video;
  video.SetGraphicsMode();
  std::string complaint;
  if (!ReadScreenPicture(options->picture, video.Graphics(), complaint)) {
    err << "morva: " << complaint << "\n";
    return 2;
  }
  try {
    const DumpSettings settings = LoadSettings(*options);
    if (options->output) {
      const std::string& path = *options->output;
      ScreenDump(video, settings, [&path]() -> std::unique_ptr<PrinterChannel> {
        // A fresh file for each run; a device path is opened as it is.
        std::error_code ignored;
        if (!std::filesystem::is_character_file(path, ignored)) {
          std::ofstream(path, std::ios::trunc);
        }
        return std::make_unique<FilePrinterChannel>(path);
      });
    } else {
      ScreenDump(video, settings, PrinterPaths{});
    }
  } catch (const RunError& failure) {
    err << BatchErrorLine(failure.code) << "\n";
    return 3;
  }
  return 0;
}

}  // namespace morva
