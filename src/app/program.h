#pragma once

#include <array>
#include <string>

#include "app/screen.h"
#include "design/design_record.h"
#include "dump/dump_settings.h"
#include "platform/backend.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "plots/plot_settings.h"

namespace morva {

// What NumberField does on Esc.
enum class EscMode { EscToMainMenu, EscReturnsNothing };

// Settings from the command line; they outlive a program restart.
struct Options {
  PrinterPaths printers;
};

// Everything one run of the program owns. RestartProgram replaces it with a
// fresh value (keeping the backend and the options) and runs start-up again;
// there is no other mutable global state.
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
  // MORVA.CFG items 1..3: plot background colour, grid colour, closed-loop
  // scaling (index 0 unused).
  std::array<float, 4> config{};
  // Design-file record, elements 1..11 (index 0 unused).
  std::array<double, 12> file_record{};
  // The two sample tables of the plot screens.
  std::array<float, 501> samples_a{};
  std::array<float, 501> samples_b{};

  std::string design_extension;  // ".MRV"
  std::string directory_mask;    // "*.MRV"
  EscMode esc_mode = EscMode::EscToMainMenu;
  float last_field_value = 0;  // the value last handed back by NumberField

  // The failure the error screen shows, and the dialogue it came from.
  int error_code = 0;
  Screen error_dialogue = Screen::Title;

  // Screen-local values that survive between visits.
  int last_change_key = 0;
  std::string last_detector_caption;
  int last_detector_column = 0;
};

}  // namespace morva
