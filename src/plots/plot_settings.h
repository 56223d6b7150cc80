#pragma once

namespace morva {

// Which plot the plot screen shows.
enum class PlotMode { Bode, StepResponse };

// Plot settings kept by the plot screens for the whole run.
struct PlotSettings {
  int magnitude_range = 120;  // dB spanned by the plot height
  int vertical_offset = 161;  // pixel row of 0 dB: 35, 161 or 287
  int decade_exponent = 0;    // D: exponent of the window's decades
  PlotMode plot_mode = PlotMode::Bode;
};

}  // namespace morva
