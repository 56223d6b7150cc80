#pragma once

#include <optional>

#include "design/design_record.h"
#include "design/loop_noise.h"
#include "plots/tolerance_spread.h"

// The jitter at the output of each design of a tolerance spread. Its
// designs differ from the nominal one by their parts alone, so one fixed
// noise rule (design/loop_noise.h), refined for the nominal design and the
// corners of the tolerance box, integrates them all; the nominal jitter is
// the adaptive integration's.
namespace morva {

struct SpreadJitter {
  NoiseRule rule;
  LoopNoise nominal;
};

// The rule for the spread of `inputs` (as RunToleranceSpread takes them)
// within `tolerances`, over the band of `noise`; `nominal` is the nominal
// design analysed. None when the band holds no noise.
std::optional<SpreadJitter> SpreadJitterFor(const DesignRecord& inputs, const DesignRecord& nominal,
                                            const Tolerances& tolerances, const SpreadNoise& noise);

// The RMS jitter of a design whose parts (R1, C1, R2, KV, KD) are as drawn
// and stored, the rest as in the inputs: its loop time constants as the
// analysis forms them, then the rule. A run-time error of those steps is
// raised.
float DesignJitter(const SpreadJitter& jitter, DesignRecord drawn);

// The closed loop of a design with its parts as drawn, formed as
// DesignJitter forms it, and the jitter of its power by the rule.
ClosedLoop DrawnLoop(DesignRecord& drawn);
float JitterOfPower(const SpreadJitter& jitter, double power);

}  // namespace morva
