// `morva dump PICTURE.png [--config DISPLAY.CFG] [-o FILE]`: prints a saved
// screen picture as the screen dump of the plot screens would.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "cli/commands.h"
#include "cli/engine_errors.h"
#include "dump/screen_dump.h"
#include "dump/screen_picture.h"
#include "files/config_files.h"
#include "platform/run_error.h"

namespace morva {
namespace {

constexpr const char* kUsage = "usage: morva dump PICTURE.png [--config DISPLAY.CFG] [-o FILE]";

// The most a batch dump writes. Scales near the largest the settings allow
// would ask for hundreds of megabytes of raster data; a whole page at 300
// dpi is about one megabyte.
constexpr std::uint64_t kMostOutputBytes = 16 << 20;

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

// The settings of the named file; without a name those of DISPLAY.CFG in the
// current folder, or the built-in ones.
DumpSettings LoadSettings(const DumpOptions& options) {
  // The built-in settings stand in only for a DISPLAY.CFG that was not asked
  // for by name.
  if (options.config) return ReadNamedDisplayConfig(*options.config);
  DumpSettings settings;
  ReadDisplayConfig(settings);
  return settings;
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
    if (const std::uint64_t bytes = DumpStreamBytes(settings); bytes > kMostOutputBytes) {
      err << "morva: dump: the settings would print " << bytes << " bytes, more than the "
          << kMostOutputBytes << " a batch dump writes; lower XScale or YScale\n";
      return 2;
    }
    if (options->output) {
      const std::string& path = *options->output;
      ScreenDump(video, settings, [&path]() -> std::unique_ptr<PrinterChannel> {
        // A fresh file for each run; a device or a FIFO is opened as it is
        // (opening a FIFO to empty it would wait for a reader for ever).
        std::error_code ignored;
        const auto type = std::filesystem::status(path, ignored).type();
        if (type == std::filesystem::file_type::regular ||
            type == std::filesystem::file_type::not_found) {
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
