// `morva dump PICTURE.png [--config DISPLAY.CFG] [--background N] [-o FILE]`:
// prints a saved screen picture as the screen dump of the plot screens would.

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/batch_command.h"
#include "cli/engine_errors.h"
#include "dump/screen_dump.h"
#include "dump/screen_picture.h"
#include "files/config_files.h"
#include "files/design_file.h"
#include "files/memory_channel.h"
#include "platform/replace_file.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"
#include "plots/bode_drawing.h"

namespace morva {
namespace {

// The most a batch dump writes. Scales near the largest the settings allow
// would ask for hundreds of megabytes of raster data; a whole page at 300
// dpi is about one megabyte.
constexpr std::uint64_t kMostOutputBytes = 16 << 20;

struct DumpOptions {
  std::string picture;
  std::optional<std::string> config;
  std::optional<std::string> output;
  std::optional<int> background;
};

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

// The colour that prints as paper: the plot background of MORVA.CFG in the
// current folder (or the built-in one), as the plot screens draw it, unless
// the command line names one.
int PaperColour(const DumpOptions& options) {
  if (options.background) return *options.background;
  ProgramConfig config;
  ReadProgramConfig(config);
  return PlotColour(config.plot_background);
}

// A name the file system refuses outright (too long, or in an encoding
// or with a character it cannot hold), or none at all, is a bad name, as
// it is for a design file: 64.
void FailOnRefusedName(const std::string& path, int errno_value) {
  if (path.empty() || errno_value == ENAMETOOLONG || errno_value == EILSEQ ||
      errno_value == EINVAL) {
    Fail(err::kBadFileNameDialogue);
  }
}

// Reads the picture onto the graphics screen, failing as a design file that
// cannot be loaded does: 64 for a name that is none, 76 for a folder that
// is not there, 53 for a file that is not, 75 for one that cannot be opened
// or is no regular file (a FIFO would hold the program), 2 for one that is
// no 640x350 PNG picture.
void ReadPicture(const std::string& path, Video& video) {
  FailOnRefusedName(path, 0);
  struct stat st {};
  if (Sys().stat(DirectoryOf(path).c_str(), &st) != 0) {
    FailOnRefusedName(path, errno);
    Fail(err::kPathNotFound);
  }
  if (!S_ISDIR(st.st_mode)) Fail(err::kPathNotFound);
  const int fd = Sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    FailOnRefusedName(path, errno);
    Fail(errno == ENOENT ? err::kFileNotFound : err::kPathFileAccess);
  }
  const bool regular = Sys().fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  Sys().close(fd);
  if (!regular) Fail(err::kPathFileAccess);
  std::string complaint;
  if (!ReadScreenPicture(path, video.Graphics(), complaint)) Fail(err::kIncorrectData);
}

}  // namespace

// Prints the picture; a picture that cannot be read is a run-time failure,
// as a design file is.
int RunDump(const DumpOptions& options, std::ostream& err) {
  Video video;
  video.SetGraphicsMode();
  try {
    ReadPicture(options.picture, video);
    const DumpSettings settings = LoadSettings(options);
    const int paper = PaperColour(options);
    if (const std::uint64_t bytes = DumpStreamBytes(settings); bytes > kMostOutputBytes) {
      err << "morva: dump: the settings would print " << bytes << " bytes, more than the "
          << kMostOutputBytes << " a batch dump writes; lower XScale or YScale\n";
      return 2;
    }
    if (options.output) {
      const std::string& path = *options.output;
      // A device or a FIFO takes the bytes as they come, as a printer port
      // does; a file is replaced only by a whole dump, so that a failure
      // leaves the old one as it was, and anything else (a folder, no name)
      // fails as plot -o fails on it.
      FailOnRefusedName(path, 0);
      struct stat st {};
      const bool device = Sys().stat(path.c_str(), &st) == 0 &&
                          (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
      if (!device) {
        MemoryPrinterChannel dump;
        ScreenDump(video, settings, dump, paper);
        // Written as morva plot writes its files, with the same codes: 76
        // for a folder that is not there, 75 for a file that cannot be
        // replaced, 61 for a full disk.
        ReplaceDesignFile(path, dump.bytes);
      } else {
        ScreenDump(
            video, settings,
            [&path]() -> std::unique_ptr<PrinterChannel> {
              return std::make_unique<FilePrinterChannel>(path);
            },
            paper);
      }
    } else {
      ScreenDump(video, settings, PrinterPaths{}, paper);
    }
  } catch (const RunError& failure) {
    err << BatchErrorLine(failure.code) << "\n";
    return 3;
  }
  return 0;
}

BatchCommand AddDumpCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "dump",
      "Print a 640x350 picture (such as a headless snapshot) as the screen dump of the "
      "plot screens would");
  app->footer(
      "Without -o the bytes go to LPT1.PRN or LPT2.PRN in the current folder, as the\n"
      "port setting says. Pixels of the plot background colour (item 1 of MORVA.CFG in\n"
      "the current folder) print as paper, as colour 0 does.\n"
      "\n"
      "Example:\n"
      "  morva dump bode.png --config DISPLAY.CFG -o bode.prn\n");
  auto options = std::make_shared<DumpOptions>();
  app->add_option("PICTURE", options->picture, "The picture, a 640x350 PNG file")
      ->type_name("")
      ->required();
  app->add_option_function<std::string>(
         "--config", [options](const std::string& file) { options->config = file; },
         "The screen dump settings, a file of all ten numbers of DISPLAY.CFG (DISPLAY.CFG in "
         "the current folder, or the built-in settings, by default)")
      ->type_name("FILE");
  app->add_option_function<int>(
         "--background", [options](int colour) { options->background = colour; },
         "The plot background colour, 0 to 15, that prints as paper (item 1 of MORVA.CFG in the "
         "current folder by default)")
      ->type_name("N")
      ->check(CLI::Range(0, 15));
  app->add_option_function<std::string>(
         "-o", [options](const std::string& file) { options->output = file; },
         "The file (replaced once the whole dump is made) or device the printer bytes go to")
      ->type_name("FILE");
  return {app, [options](std::ostream&, std::ostream& err) { return RunDump(*options, err); }};
}

}  // namespace morva
