/*
 * Finds the loop bandwidth of least output noise by designing the loop anew at each one tried.
 * OptimumBandwidth scans a grid on a log scale, then narrows the interval around the best point by
 * golden section. Both stages go through DesignNoiseAt with a coarse tolerance, and the winner is
 * designed once more at the default tolerance for the result.
 */
#include "plots/noise_optimum.h"

#include <cmath>
#include <limits>
#include <vector>

#include "design/checked_math.h"
#include "design/typed_values.h"
#include "platform/run_error.h"

namespace morva {

namespace {

// The search needs the jitter's order, not its last digits.
constexpr double kSearchTolerance = 1e-7;
constexpr int kGridPerDecade = 10;
// A width in natural logarithm, hence a ratio of about 1.0001 between the ends.
constexpr double kBandwidthPrecision = 1e-4;

}  // namespace

std::optional<NoiseDesign> DesignNoiseAt(const DesignRecord& wanted, double bw_hz, float r2,
                                         bool adjust_gains, const NoiseSources& sources,
                                         double from_hz, double to_hz, double tolerance) {
  NoiseDesign d;
  // Works on a copy, so `wanted` can serve for many bandwidths. BW and W3 must be set before the
  // run, and the noise is taken from the record after it.
  d.record = wanted;
  d.record.BW = checked::Store(bw_hz);
  d.record.W3 = AngularBandwidth(d.record.BW);
  DesignFlags flags;
  d.run = RunNewDesign(d.record, flags, r2, adjust_gains);
  const std::optional<LoopNoise> noise =
      LoopOutputNoise(d.record, sources, from_hz, to_hz, tolerance);
  if (!noise) return std::nullopt;
  d.noise = *noise;
  return d;
}

std::optional<NoiseOptimum> OptimumBandwidth(const DesignRecord& wanted, float r2,
                                             bool adjust_gains, const NoiseSources& sources,
                                             double from_hz, double to_hz) {
  const std::optional<NoiseBand> band = CutBand(sources, from_hz, to_hz);
  if (!band) return std::nullopt;
  NoiseOptimum o;
  o.lowest_bw_hz = band->from_hz / 10;
  o.highest_bw_hz = std::min(band->to_hz * 10, 0.5 * static_cast<double>(wanted.FR));
  // An FR too small would leave no interval to search; the band's upper edge then takes its place.
  if (!(o.highest_bw_hz > o.lowest_bw_hz)) o.highest_bw_hz = band->to_hz;

  // The jitter of one bandwidth, infinite where its road fails.
  const auto jitter = [&](double log_bw) {
    // Counted before the attempt, so failed bandwidths are included.
    ++o.designs;
    try {
      const auto d = DesignNoiseAt(wanted, std::exp(log_bw), r2, adjust_gains, sources,
                                   band->from_hz, band->to_hz, kSearchTolerance);
      if (d) return d->noise.ssb_power;
    } catch (const RunError&) {
    }
    // Infinity loses to any finite result, so the search steps past a failed bandwidth without a
    // special case.
    return std::numeric_limits<double>::infinity();
  };

  const double lo = std::log(o.lowest_bw_hz);
  const double hi = std::log(o.highest_bw_hz);
  // From 10 Hz to 50 kHz is 3.699 decades, which gives 37 steps and 38 designs.
  const int steps =
      std::max(2, static_cast<int>(std::ceil((hi - lo) / std::log(10.0) * kGridPerDecade)));
  std::vector<double> x, y;
  for (int i = 0; i <= steps; ++i) {
    x.push_back(lo + (hi - lo) * i / steps);
    y.push_back(jitter(x.back()));
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < y.size(); ++i) {
    if (y[i] < y[best]) best = i;
  }
  if (!std::isfinite(y[best])) return std::nullopt;
  // Judged on the grid alone; the search below may still settle a little inside the edge.
  o.at_edge = best == 0 || best + 1 == y.size();

  // Golden-section search between the grid's neighbours of the best point.
  double a = x[best == 0 ? 0 : best - 1];
  double b = x[best + 1 == x.size() ? best : best + 1];
  constexpr double kGolden = 0.6180339887498949;
  double c = b - kGolden * (b - a);
  double d = a + kGolden * (b - a);
  double fc = jitter(c);
  double fd = jitter(d);
  // Each round keeps 0.618 of the bracket, and one old inner point becomes an inner point of the
  // new one, so one design per round is enough. Two grid steps, at most 0.46 wide, need up to 18
  // rounds.
  while (b - a > kBandwidthPrecision) {
    if (fc <= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - kGolden * (b - a);
      fc = jitter(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + kGolden * (b - a);
      fd = jitter(d);
    }
  }
  // The best point seen: the golden pair, or the grid's own at an edge.
  double at = fc <= fd ? c : d;
  // The jitter need not have a single dip between grid points, so the grid's best is kept if the
  // golden pair is worse. As y[best] is finite, a failed bandwidth cannot be chosen.
  if (std::min(fc, fd) > y[best]) at = x[best];
  const auto found =
      DesignNoiseAt(wanted, std::exp(at), r2, adjust_gains, sources, band->from_hz, band->to_hz);
  ++o.designs;
  if (!found) return std::nullopt;
  o.best = *found;
  return o;
}

}  // namespace morva
