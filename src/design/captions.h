#pragma once

#include <optional>
#include <string_view>

namespace morva {

// The detector caption of the results page title and the column it starts
// in, so that caption and loop word stand centred on the top frame line. The
// printed report starts its caption line in the same column.
struct DetectorCaption {
  std::string_view text;
  int column = 0;
};

// The caption of detector types 1 to 6; none for any other value (a design
// file may hold one), where the results page keeps the caption it drew last.
std::optional<DetectorCaption> DetectorCaptionOf(float detector_type);

// The loop word that follows the detector caption: " Passive " for the
// passive loop, "  Active " otherwise, the same split the analysis makes.
std::string_view LoopCaption(float loop_type);

}  // namespace morva
