#pragma once

#include <optional>
#include <vector>

#include "design/design_record.h"
#include "design/loop_noise.h"
#include "platform/graphics_screen.h"

// The picture of a loop's output phase noise, in the manner of the Bode
// plot: the same plot rectangle, frame, dotted grid, decade labels and 8x14
// text, with the reference, VCO and floor contributions and their total in
// dBc/Hz against log offset over the band, the loop's 3 dB bandwidth marked
// on the total, and the jitter figures in the left margin.
namespace morva {

struct NoisePicture {
  const DesignRecord* design = nullptr;  // analysed
  NoiseSources sources;
  const LoopNoise* noise = nullptr;
  // Drawn dotted beside the total when given: the total of another design
  // of the same loop (the bandwidth given, beside the optimum's).
  const DesignRecord* other = nullptr;
  int background = 1;  // the plot's colours, as MORVA.CFG gives them
  int grid = 7;
};

// Draws the picture on `g`, which it clears first.
void DrawNoisePicture(GraphicsScreen& g, const NoisePicture& picture);

// The decades the picture spans for a band: the first decade line at or
// below the lower edge, and how many decades (one of 1..6, 10, 12, 15, 20,
// 30 or 60, so that each takes a whole number of character cells).
struct NoiseDecades {
  int first = 0;
  int count = 1;
};
NoiseDecades NoiseDecadesOf(double from_hz, double to_hz);

}  // namespace morva
