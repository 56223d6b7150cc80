/*
 * Prepares one noise rule for a whole tolerance spread and turns noise power into RMS jitter.
 * SpreadJitterFor comes first, because the jitter functions read the rule and its carrier from its
 * result.
 */
#include "plots/spread_jitter.h"

#include <cmath>
#include <vector>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "platform/run_error.h"

namespace morva {

std::optional<SpreadJitter> SpreadJitterFor(const DesignRecord& inputs, const DesignRecord& nominal,
                                            const Tolerances& t, const SpreadNoise& noise) {
  const std::optional<LoopNoise> exact =
      LoopOutputNoise(nominal, noise.sources, noise.from_hz, noise.to_hz);
  if (!exact) return std::nullopt;
  // The nominal design and the 32 corners of the parts' bands, those whose
  // loop can be formed.
  std::vector<DesignRecord> probes = {nominal};
  for (int corner = 0; corner < 32; ++corner) {
    // Each bit of `corner` picks one part's end of its band: corner 5 (binary 00101) puts R1 and
    // R2 high, the rest low.
    const auto at = [&](float value, double percent, int bit) {
      return checked::Store(value * (1.0 + ((corner >> bit) & 1 ? percent : -percent) / 100.0));
    };
    // A corner that raises is skipped; the push comes last, so no half-formed record becomes a
    // probe.
    try {
      DesignRecord r = inputs;
      r.R1 = at(inputs.R1, t.R_percent, 0);
      r.C1 = at(inputs.C1, t.C_percent, 1);
      r.R2 = at(inputs.R2, t.R_percent, 2);
      r.KV = at(inputs.KV, t.KV_percent, 3);
      r.KD = at(inputs.KD, t.KD_percent, 4);
      LoopTimeConstants(r);
      ClosedLoopOf(r);
      probes.push_back(r);
    } catch (const RunError&) {
    }
  }
  std::optional<NoiseRule> rule = NoiseRuleFor(probes, noise.sources, noise.from_hz, noise.to_hz);
  if (!rule) return std::nullopt;
  return SpreadJitter{std::move(*rule), *exact};
}

// Writes the time constants into the caller's record, then forms the loop from it.
ClosedLoop DrawnLoop(DesignRecord& drawn) {
  LoopTimeConstants(drawn);
  return ClosedLoopOf(drawn);
}

float JitterOfPower(const SpreadJitter& jitter, double power) {
  // The root is a phase in radians: 0.00628 at 1 MHz gives about 1 ns.
  return checked::Store(checked::Sqrt(2.0 * power) / (2.0 * PI * jitter.rule.carrier_hz));
}

float DesignJitter(const SpreadJitter& jitter, DesignRecord drawn) {
  return JitterOfPower(jitter, RulePower(jitter.rule, DrawnLoop(drawn)));
}

}  // namespace morva
