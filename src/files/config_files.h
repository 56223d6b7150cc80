#pragma once

#include <cstdint>
#include <filesystem>

#include "dump/dump_settings.h"
#include "platform/palette.h"

namespace morva {

// The settings MORVA uses when "DISPLAY.CFG" is missing, unreadable or too
// short: an HP LaserJet (PCL raster graphics, kind 3) on LPT1 at 100 dpi,
// the full 639x349 screen at scale 1, upright, dark dots on white, a form
// feed after the picture. The data/DISPLAY.CFG shipped with the program
// holds the same numbers.
DumpSettings DefaultDumpSettings();

// What MORVA.CFG holds, its three items in their order, as read (single
// precision, not rounded): the colour of the plot background and of the grid,
// and whether the closed-loop curve is scaled (1) or not (0).
struct ProgramConfig {
  float plot_background = ega::kBlack;
  float grid_colour = ega::kBlack;
  float closed_loop_scaling = 0;

  bool operator==(const ProgramConfig&) const = default;
};

// The plot settings when "MORVA.CFG" is missing, unreadable or too short:
// blue plot background (1), white grid (7), closed-loop curve unscaled (0).
// The same as data/MORVA.CFG.
ProgramConfig DefaultProgramConfig();

// Reads the ten screen-dump settings: numbers as single-precision values,
// the eight integer settings rounded to the nearest integer (an exact half
// to the even neighbour; beyond the 16-bit range they stay at its end), the
// two scales as read. A missing, unreadable or too short file, or one whose
// first ten fields are not all numbers, gives DefaultDumpSettings and no
// error. Values out of their meaningful range are kept as read. The name is
// matched ignoring case when no file has it exactly.
void ReadDisplayConfig(DumpSettings& settings, const std::filesystem::path& file = "DISPLAY.CFG");

// As ReadDisplayConfig, for a settings file the user names: it must give all
// ten numbers, and a file that cannot raises its run-time error (missing 53,
// a folder or unreadable 75, ending early 62, a field that is not a number 2,
// a number beyond single precision 6) instead of falling back.
DumpSettings ReadNamedDisplayConfig(const std::filesystem::path& file);

// Reads the three plot settings as single-precision values, with the same
// fallback to DefaultProgramConfig.
void ReadProgramConfig(ProgramConfig& config, const std::filesystem::path& file = "MORVA.CFG");

// Rounds to the nearest integer, an exact half to the even neighbour, kept
// within the 16-bit range.
std::int16_t RoundToInt16(float value);

}  // namespace morva
