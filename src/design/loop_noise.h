#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "design/design_record.h"
#include "design/phase_noise.h"

// The phase noise at the VCO output of a loop as built, from the noise of
// its reference, of its free-running VCO and of a flat detector and divider
// floor. The loop is the exact one of the analysis: the filter F(s) =
// KO*(1 + s*T2)/(1 + s*KO*T1) (KO = 1 and T1 = (R1 + R2)*C1 for the passive
// loop), the open loop G = K*F(s)/s and the closed loop H = G/(1 + G), not
// the high-gain form of the Bode plot. At the output
//   L = L_ref*|N*H|^2 + L_vco*|1 - H|^2 + L_floor*|N*H|^2,
// and the jitter is that of the single-sideband power over the band at the
// carrier N*FR.
namespace morva {

// H(s) = a0*(1 + s*T2)/(a2*s^2 + a1*s + a0) with a0 = K*KO, a1 = 1 +
// K*KO*T2, a2 = KO*T1; 1 - H = s*(a2*s + 1)/(the same denominator).
struct ClosedLoop {
  double a0 = 0;
  double a1 = 0;
  double a2 = 0;
  double T2 = 0;
};

// The closed loop of an analysed design (T1, T2, K, KO and the loop type
// as the analysis left them).
ClosedLoop ClosedLoopOf(const DesignRecord& analysed);

// |H|^2 and |1 - H|^2 at the angular offset whose square is `w2`: the one
// place these are formed, for the integration, the points of the output and
// the fixed rule of the tolerance spread.
struct LoopPowers {
  double closed_loop = 0;
  double error = 0;
};
inline LoopPowers LoopPowersAt(const ClosedLoop& l, double w2) {
  const double real = l.a0 - l.a2 * w2;
  const double inverse = 1.0 / (real * real + l.a1 * l.a1 * w2);
  return {l.a0 * l.a0 * (1.0 + l.T2 * l.T2 * w2) * inverse,
          w2 * (1.0 + l.a2 * l.a2 * w2) * inverse};
}

// |H|^2 and |1 - H|^2 at an offset in Hz.
double ClosedLoopPower(const ClosedLoop& loop, double offset_hz);
double ErrorPower(const ClosedLoop& loop, double offset_hz);

// The sources; any of them may be missing. The reference profile is
// measured at FR, the VCO profile at the VCO's output, the floor is
// referred to the detector input.
struct NoiseSources {
  const NoiseProfile* reference = nullptr;
  const NoiseProfile* vco = nullptr;
  std::optional<double> floor_dbc_per_hz;
};

// One contribution: its single-sideband power over the band and its share
// of the total (0 to 1), stored to 32 bits.
struct NoiseContribution {
  bool present = false;
  double ssb_power = 0;
  float share = 0;
};

struct LoopNoise {
  double from_hz = 0;  // the band integrated, cut to the profiles
  double to_hz = 0;
  double carrier_hz = 0;  // N*FR
  NoiseContribution reference, vco, floor;
  double ssb_power = 0;  // the total
  JitterFigures figures;
  // Why the band was cut: "the reference profile", "the VCO profile".
  std::vector<std::string> cut_to;
};

// How finely the shaped output is integrated: the relative error allowed
// on the total (each piece of the adaptive Gauss-Kronrod rule is refined
// until its error estimate, summed over the pieces, lies below it).
inline constexpr double kNoiseTolerance = 1e-9;

// The output noise of the loop over `from_hz` to `to_hz`, cut to the
// profiles given. None when the band does not overlap them or no source is
// given. A design the closed loop cannot be formed for (K, T1 or KO of 0)
// raises its run-time error.
std::optional<LoopNoise> LoopOutputNoise(const DesignRecord& analysed, const NoiseSources& sources,
                                         double from_hz, double to_hz,
                                         double tolerance = kNoiseTolerance);

// The band as LoopOutputNoise cuts it, and what it was cut to; none when it
// is empty.
struct NoiseBand {
  double from_hz = 0;
  double to_hz = 0;
  std::vector<std::string> cut_to;
};
std::optional<NoiseBand> CutBand(const NoiseSources& sources, double from_hz, double to_hz);

// The output's L(f) in dBc/Hz at one offset: each contribution (none where
// it has no source) and the total.
struct OutputPoint {
  double offset_hz = 0;
  std::optional<double> reference_dbc, vco_dbc, floor_dbc;
  double total_dbc = 0;
};
OutputPoint OutputPointAt(const DesignRecord& analysed, const NoiseSources& sources,
                          double offset_hz);

// A fixed rule for the output noise of many loops near one another, as a
// tolerance spread draws them: the nodes of Gauss rules on pieces of the
// band, refined until the rule integrates each of the probe designs (the
// nominal one and the corners of the spread, say) to `tolerance` of its
// total, with the sources folded into the weights. The single-sideband power
// of a loop is then a sum over the nodes.
struct NoiseRule {
  std::vector<double> w2;             // (2*PI*offset)^2 at each node
  std::vector<double> through_h;      // weight times N^2*(L_ref + L_floor)
  std::vector<double> through_error;  // weight times L_vco
  double carrier_hz = 0;
};
inline constexpr double kRuleTolerance = 1e-6;

// None when the band holds no noise or no probe is given; a probe the
// closed loop cannot be formed for raises its run-time error.
std::optional<NoiseRule> NoiseRuleFor(const std::vector<DesignRecord>& probes,
                                      const NoiseSources& sources, double from_hz, double to_hz,
                                      double tolerance = kRuleTolerance);

// The single-sideband power of a loop by the rule.
inline double RulePower(const NoiseRule& rule, const ClosedLoop& loop) {
  double sum = 0;
  for (std::size_t j = 0; j < rule.w2.size(); ++j) {
    const LoopPowers p = LoopPowersAt(loop, rule.w2[j]);
    sum += rule.through_h[j] * p.closed_loop + rule.through_error[j] * p.error;
  }
  return sum;
}

// The powers of many loops by the rule, out[i] for loops[i] (as many): each
// summed over the nodes in RulePower's order, so that each is its value,
// with several loops in the processor's vectors at each node.
void RulePowers(const NoiseRule& rule, std::span<const ClosedLoop> loops, std::span<double> out);

// Points spread evenly on a log scale from `from_hz` to `to_hz`, both
// included, `per_decade` of them a decade (at least two in all).
std::vector<double> LogOffsets(double from_hz, double to_hz, int per_decade);

}  // namespace morva
