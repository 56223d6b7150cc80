/*
 * Looks up the detector caption with its starting column, and the loop word that goes with it.
 */
#include "design/captions.h"

#include <array>

#include "design/design_record.h"

namespace morva {

namespace {

// Indexed by detector type - 1.
constexpr std::array<DetectorCaption, 6> kDetectorCaptions{{
    {" Analog Sinewave Det ", 25},
    {" Analog Triangular Det ", 24},
    {" Analog Sawtooth Det ", 25},
    {" EX-OR Sequential P/F Det ", 22},
    {" JK M-S Flip Flop P/F Det ", 22},
    {" Tri-State P/F Det ", 26},
}};

}  // namespace

std::optional<DetectorCaption> DetectorCaptionOf(float detector_type) {
  for (std::size_t i = 0; i < kDetectorCaptions.size(); ++i) {
    // The comparison is made in floats, so 0, 2.5 or NaN matches no entry and the input is not
    // converted to an index.
    if (detector_type == static_cast<float>(i + 1)) return kDetectorCaptions[i];
  }
  return std::nullopt;
}

std::string_view LoopCaption(float loop_type) {
  return loop_type == kPassiveLoop ? " Passive " : "  Active ";
}

}  // namespace morva
