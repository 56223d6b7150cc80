#pragma once

#include <memory>
#include <string>

#include "design/design_record.h"
#include "dump/dump_settings.h"
#include "files/config_files.h"
#include "gtext/graphics_text.h"
#include "platform/backend.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "plots/plot_settings.h"
#include "program/screen.h"

namespace morva {

// Settings from the command line; they outlive a program restart.
struct Options {
  PrinterPaths printers;
};

// Everything one run of the program owns. RestartProgram replaces it with a
// fresh value (keeping the backend and the options) and runs start-up again.
// The one other mutable global is the system-call seam
// (platform/system_calls.h), which tests replace to make a call fail.
struct Program {
  Program(Backend& backend_in, const Options& options_in)
      : backend(&backend_in), options(options_in) {}

  Backend* backend;
  Options options;
  Video video;

  DesignRecord record;
  DesignFlags flags;
  PlotSettings plot;
  DumpSettings dump;
  ProgramConfig config;

  std::string directory_mask;  // "*.MRV"

  // An analysis has run since the design was entered: F3 is this design's
  // bandwidth (perhaps as typed on the change-values screen), not one left
  // from another design.
  bool analysed_since_entry = false;

  // The failure the error screen shows, the screen it arose in, and where
  // Enter on the error screen leads for a code that is no design-file
  // dialogue's: the title, or after a failed print the screen it was asked
  // from.
  int error_code = 0;
  Screen error_screen = Screen::Title;
  Screen error_resume = Screen::Title;

  // Screen-local values that survive between visits.
  int last_change_key = 0;
  std::string last_detector_caption;
  int last_detector_column = 0;

  // What the backend was last told is showing (TellShowing).
  std::string showing;

  // The title's fonts, rasterised at the first title of the run; a restart
  // hands them on to the fresh program.
  std::unique_ptr<GraphicsText> title_fonts;
};

}  // namespace morva
