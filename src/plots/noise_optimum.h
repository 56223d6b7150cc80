#pragma once

#include <optional>

#include "design/design_record.h"
#include "design/loop_noise.h"
#include "plots/design_runs.h"

// The loop bandwidth whose synthesised loop has the least jitter at its
// output over a band: each bandwidth tried is designed as a new design is
// (the synthesis with its warnings, the chosen R2, the components, the
// analysis), then its output noise integrated.
namespace morva {

// One synthesised design and its output noise.
struct NoiseDesign {
  DesignRecord record;  // as the new design road left it
  DesignRun run;
  LoopNoise noise;
};

// The design of bandwidth `bw_hz` (stored to 32 bits, W3 from it) for the
// wanted loop `wanted` (loop and detector types, DF, KV in rad/s/V, KD, KA,
// KO, N, FR as new design entry holds them), with R2 := `r2` and the gain
// warnings answered as RunNewDesign answers them. None when the band holds
// no noise; a run-time failure of the road is raised as RunError.
std::optional<NoiseDesign> DesignNoiseAt(const DesignRecord& wanted, double bw_hz, float r2,
                                         bool adjust_gains, const NoiseSources& sources,
                                         double from_hz, double to_hz,
                                         double tolerance = kNoiseTolerance);

struct NoiseOptimum {
  NoiseDesign best;
  double lowest_bw_hz = 0;  // the bandwidths searched
  double highest_bw_hz = 0;
  bool at_edge = false;  // the least jitter lies at an edge of them
  int designs = 0;       // how many bandwidths were synthesised
};

// Bandwidths from a tenth of the band's lower edge (as cut to the profiles)
// to ten times its upper edge, no higher than FR/2: ten a decade on a log
// scale, then a golden-section search around the best of them to a part in
// 10^4 of the bandwidth. Bandwidths whose road fails are passed over. None
// when the band holds no noise or no bandwidth could be designed.
std::optional<NoiseOptimum> OptimumBandwidth(const DesignRecord& wanted, float r2,
                                             bool adjust_gains, const NoiseSources& sources,
                                             double from_hz, double to_hz);

}  // namespace morva
