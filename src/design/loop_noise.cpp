/*
 * Integrates noise densities over a band of offsets after the loop has shaped them: the reference
 * and the flat floor pass through the closed-loop power times N^2, the VCO through the error
 * power. One design goes from CutBand through ShapingOf and StartingPieces to Refined, which
 * splits pieces of ln(offset) until the estimated error meets the tolerance. For many loops,
 * NoiseRuleFor refines one set of nodes against several probe designs and folds the sources into
 * its weights, after which RulePowers needs just the four loop terms of each design. The
 * single-offset density and the logarithmic offset list stand apart from the integration.
 */
#include "design/loop_noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

#include "design/checked_math.h"
#include "design/constants.h"

namespace morva {

namespace {

// The 15-point Kronrod rule and the 7-point Gauss rule inside it, on
// [-1, 1]: nodes from the outside in, the centre last; the Gauss rule uses
// the odd-numbered Kronrod nodes.
constexpr std::array<double, 8> kKronrodNodes = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
// In the order of the nodes. Each weight but the last serves a node and its mirror image, so twice
// the first seven plus the last makes 2, the length of [-1, 1].
constexpr std::array<double, 8> kKronrodWeights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// Entry j/2 belongs to the odd Kronrod node j: nodes 1, 3, 5 and 7 take entries 0 to 3, the last
// being the centre.
constexpr std::array<double, 4> kGaussWeights = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// The longest piece the integration starts with, in natural log of the
// offset: half a decade.
constexpr double kLongestPiece = 1.1512925464970229;
// A bound on the pieces, which a smooth integrand never nears.
constexpr int kMostPieces = 20000;

// A profile's power law on one piece of the band: ln S = ln_s + b*(u - u0),
// u the natural log of the offset.
struct PowerLaw {
  double ln_s = -INFINITY;  // no source
  // The exponent of the offset: a fall from -100 to -120 dBc/Hz over one decade gives b = -2, a
  // density proportional to 1/f^2.
  double b = 0;
  double u0 = 0;
  double At(double u) const { return std::isinf(ln_s) ? 0.0 : std::exp(ln_s + b * (u - u0)); }
};

// Finds the profile segment that holds f. The profile needs at least two points, in ascending
// order. With points at 10, 100 and 1000 Hz, f = 300 gives at = 2 and i = 1, the segment from 100
// to 1000; the clamp makes an f beyond either end use the nearest segment.
PowerLaw PieceAt(const NoiseProfile* p, double f) {
  PowerLaw law;
  if (!p) return law;
  const auto& x = p->offset_hz;
  const auto above = std::upper_bound(x.begin(), x.end(), f);
  const std::size_t at = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::distance(x.begin(), above)), 1, x.size() - 1);
  const std::size_t i = at - 1;
  law.u0 = std::log(x[i]);
  law.ln_s = p->dbc_per_hz[i] / 10.0 * std::log(10.0);
  // A ratio of two logarithms is the same in every base, so this slope taken per decade also
  // serves for natural logarithms.
  law.b = (p->dbc_per_hz[i + 1] - p->dbc_per_hz[i]) / 10.0 / std::log10(x[i + 1] / x[i]);
  return law;
}

using Triple = std::array<double, 3>;  // reference, VCO, floor

// What the integrand needs of one design and its floor, worked out once because it is used at
// every node.
struct Shaping {
  ClosedLoop loop;
  double n2 = 0;  // N^2
  double floor = 0;
  bool has_floor = false;
};

// A piece of the band in u = ln(offset), with its sources' power laws and
// the rule's result and error on it.
struct Piece {
  double ua = 0;
  double ub = 0;
  PowerLaw reference, vco;
  Triple value{};
  double error = 0;
  // Orders by error so that a priority queue hands out the worst piece first.
  bool operator<(const Piece& other) const { return error < other.error; }
};

// The three shaped densities times the offset (the integrand in u).
Triple Integrand(const Shaping& s, const Piece& piece, double u) {
  const double f = std::exp(u);
  const double w = 2.0 * PI * f;
  const LoopPowers p = LoopPowersAt(s.loop, w * w);
  // The leading f comes from the change of variable, df = f du. The order of the three entries
  // must match Triple and the parts array in LoopOutputNoise.
  return {f * s.n2 * p.closed_loop * piece.reference.At(u), f * p.error * piece.vco.At(u),
          s.has_floor ? f * s.n2 * p.closed_loop * s.floor : 0.0};
}

// Fills in value and error from 15 integrand calls; the Gauss sum reuses 7 of them, so the error
// estimate costs no further calls. The value kept is the Kronrod sum.
void Evaluate(const Shaping& s, Piece& piece) {
  const double centre = 0.5 * (piece.ua + piece.ub);
  const double half = 0.5 * (piece.ub - piece.ua);
  Triple kronrod{}, gauss{};
  const Triple mid = Integrand(s, piece, centre);
  for (int c = 0; c < 3; ++c) {
    kronrod[c] = kKronrodWeights[7] * mid[c];
    gauss[c] = kGaussWeights[3] * mid[c];
  }
  for (std::size_t j = 0; j < 7; ++j) {
    const Triple a = Integrand(s, piece, centre - half * kKronrodNodes[j]);
    const Triple b = Integrand(s, piece, centre + half * kKronrodNodes[j]);
    for (int c = 0; c < 3; ++c) {
      kronrod[c] += kKronrodWeights[j] * (a[c] + b[c]);
      if (j % 2 == 1) gauss[c] += kGaussWeights[j / 2] * (a[c] + b[c]);
    }
  }
  piece.error = 0;
  for (int c = 0; c < 3; ++c) {
    piece.value[c] = kronrod[c] * half;
    // The differences are added as absolute values per source, so that errors of opposite sign
    // cannot hide each other.
    piece.error += std::fabs(kronrod[c] - gauss[c]) * half;
  }
}

}  // namespace

// The passive loop takes a gain of 1 whatever KO the record holds. A zero a0 or a2 raises error 11
// here, before StartingPieces divides by a2.
ClosedLoop ClosedLoopOf(const DesignRecord& r) {
  ClosedLoop l;
  const double KO = r.loop_type == kPassiveLoop ? 1.0 : static_cast<double>(r.KO);
  const double K = r.K;
  l.a0 = K * KO;
  l.a1 = 1.0 + K * KO * r.T2;
  l.a2 = KO * r.T1;
  l.T2 = r.T2;
  if (l.a0 == 0.0 || l.a2 == 0.0) Fail(err::kDivisionByZero);
  return l;
}

double ClosedLoopPower(const ClosedLoop& l, double offset_hz) {
  const double w = 2.0 * PI * offset_hz;
  return LoopPowersAt(l, w * w).closed_loop;
}

double ErrorPower(const ClosedLoop& l, double offset_hz) {
  const double w = 2.0 * PI * offset_hz;
  return LoopPowersAt(l, w * w).error;
}

std::optional<NoiseBand> CutBand(const NoiseSources& s, double from_hz, double to_hz) {
  NoiseBand band{from_hz, to_hz, {}};
  // Each profile is tested against the band as already cut. For a band asked from 10 Hz, a
  // reference starting at 100 Hz moves the start to 100, and a VCO profile starting at 50 Hz that
  // covers the upper end is then not named.
  const auto cut = [&band](const NoiseProfile* p, const char* name) {
    if (!p) return;
    if (ProfileStart(*p) > band.from_hz || ProfileEnd(*p) < band.to_hz) {
      band.from_hz = std::max(band.from_hz, ProfileStart(*p));
      band.to_hz = std::min(band.to_hz, ProfileEnd(*p));
      band.cut_to.push_back(name);
    }
  };
  cut(s.reference, "the reference profile");
  cut(s.vco, "the VCO profile");
  // Written as a negation so that a NaN limit is refused along with an empty or reversed band.
  if (!(band.to_hz > band.from_hz)) return std::nullopt;
  return band;
}

namespace {

Shaping ShapingOf(const DesignRecord& r, const NoiseSources& sources) {
  Shaping s;
  s.loop = ClosedLoopOf(r);
  s.n2 = static_cast<double>(r.N) * r.N;
  s.has_floor = sources.floor_dbc_per_hz.has_value();
  // From dB to a plain power ratio: -150 dBc/Hz becomes 1e-15.
  if (s.has_floor) s.floor = std::pow(10.0, *sources.floor_dbc_per_hz / 10.0);
  return s;
}

// The pieces the integration starts with, not yet evaluated: the band cut
// at the profiles' points and at the loop's own frequencies, where the
// integrand bends, and no piece longer than half a decade.
std::vector<Piece> StartingPieces(const Shaping& s, const NoiseSources& sources,
                                  const NoiseBand& band) {
  std::vector<double> edges = {band.from_hz, band.to_hz};
  for (const NoiseProfile* p : {sources.reference, sources.vco}) {
    // With the profile points as edges, each piece lies within one segment of each profile, so a
    // single power law per source is exact on it.
    if (p) edges.insert(edges.end(), p->offset_hz.begin(), p->offset_hz.end());
  }
  const ClosedLoop& l = s.loop;
  const double natural_hz = std::sqrt(l.a0 / l.a2) / (2.0 * PI);
  for (double k : {0.25, 0.5, 1.0, 2.0, 4.0}) edges.push_back(k * natural_hz);
  // The offsets where a1*w equals a0 and, next, where a2*w*w equals a1*w; they lie far from the
  // natural frequency when the loop is heavily damped.
  edges.push_back(l.a0 / l.a1 / (2.0 * PI));
  edges.push_back(l.a1 / l.a2 / (2.0 * PI));
  if (l.T2 > 0) edges.push_back(1.0 / (2.0 * PI * l.T2));
  std::vector<double> u;
  for (double e : edges) {
    // Drops infinite or NaN candidates, such as those of a zero a1, and those outside the band.
    // The band must start above 0 Hz for its logarithm to be finite.
    if (std::isfinite(e) && e >= band.from_hz && e <= band.to_hz) u.push_back(std::log(e));
  }
  std::sort(u.begin(), u.end());
  // Coinciding edges would otherwise make pieces of zero length.
  u.erase(std::unique(u.begin(), u.end()), u.end());
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i + 1 < u.size(); ++i) {
    // From 20 to 1000 Hz the length is ln 50 = 3.912, which is 3.4 times the longest piece, so it
    // is cut into 4.
    const int parts = std::max(1, static_cast<int>(std::ceil((u[i + 1] - u[i]) / kLongestPiece)));
    // The middle of the interval lies clear of the profile points at its ends, where the choice of
    // segment would be ambiguous.
    const double mid_f = std::exp(0.5 * (u[i] + u[i + 1]));
    Piece piece;
    piece.reference = PieceAt(sources.reference, mid_f);
    piece.vco = PieceAt(sources.vco, mid_f);
    for (int k = 0; k < parts; ++k) {
      piece.ua = u[i] + (u[i + 1] - u[i]) * k / parts;
      // The last part ends on the stored edge itself, so rounding leaves no gap or overlap with
      // the next interval.
      piece.ub = k + 1 == parts ? u[i + 1] : u[i] + (u[i + 1] - u[i]) * (k + 1) / parts;
      pieces.push_back(piece);
    }
  }
  return pieces;
}

// The power of each source and the pieces that gave it, which come out of the queue by falling
// error and not by offset.
struct Integral {
  Triple total{};
  std::vector<Piece> pieces;
};

// Evaluates the pieces, then refines the worst one until the summed error
// is small against the total; the sums are formed again now and then so
// that rounding of the running ones does not build up.
Integral Refined(const Shaping& s, const std::vector<Piece>& start, double tolerance) {
  std::priority_queue<Piece> pieces;
  Triple total{};
  double error = 0;
  const auto add = [&](Piece piece) {
    Evaluate(s, piece);
    for (int c = 0; c < 3; ++c) total[c] += piece.value[c];
    error += piece.error;
    pieces.push(piece);
  };
  for (const Piece& piece : start) add(piece);
  int count = static_cast<int>(pieces.size());
  // The tolerance is relative to the three sources together, so a weak source may be less exact in
  // itself. A total and error of zero end the loop at once.
  while (error > tolerance * (total[0] + total[1] + total[2]) && count < kMostPieces &&
         !pieces.empty()) {
    Piece worst = pieces.top();
    pieces.pop();
    // The piece's share leaves the sums before its halves are added, and each split raises the
    // count by one. The halves keep the power laws, as they stay within the same segments.
    for (int c = 0; c < 3; ++c) total[c] -= worst.value[c];
    error -= worst.error;
    const double mid = 0.5 * (worst.ua + worst.ub);
    Piece left = worst;
    left.ub = mid;
    Piece right = worst;
    right.ua = mid;
    add(left);
    add(right);
    ++count;
    if (count % 256 == 0) {
      // A priority queue can be walked only by popping, hence the copy.
      std::priority_queue<Piece> copy = pieces;
      total = {};
      error = 0;
      while (!copy.empty()) {
        for (int c = 0; c < 3; ++c) total[c] += copy.top().value[c];
        error += copy.top().error;
        copy.pop();
      }
    }
  }
  Integral result;
  // Summed afresh from the final pieces, so the result carries none of the rounding left by the
  // running subtractions.
  result.total = {};
  while (!pieces.empty()) {
    for (int c = 0; c < 3; ++c) result.total[c] += pieces.top().value[c];
    result.pieces.push_back(pieces.top());
    pieces.pop();
  }
  return result;
}

}  // namespace

std::optional<LoopNoise> LoopOutputNoise(const DesignRecord& r, const NoiseSources& sources,
                                         double from_hz, double to_hz, double tolerance) {
  if (!sources.reference && !sources.vco && !sources.floor_dbc_per_hz) return std::nullopt;
  const std::optional<NoiseBand> band = CutBand(sources, from_hz, to_hz);
  if (!band) return std::nullopt;
  const Shaping s = ShapingOf(r, sources);
  const Integral integral = Refined(s, StartingPieces(s, sources, *band), tolerance);
  const Triple& total = integral.total;

  LoopNoise n;
  n.from_hz = band->from_hz;
  n.to_hz = band->to_hz;
  n.cut_to = band->cut_to;
  n.carrier_hz = static_cast<double>(r.N) * r.FR;
  n.ssb_power = total[0] + total[1] + total[2];
  NoiseContribution* parts[] = {&n.reference, &n.vco, &n.floor};
  const bool present[] = {sources.reference != nullptr, sources.vco != nullptr, s.has_floor};
  for (int c = 0; c < 3; ++c) {
    parts[c]->present = present[c];
    parts[c]->ssb_power = total[c];
    // A total power of zero raises error 11 here.
    parts[c]->share = checked::Store(checked::Div(total[c], n.ssb_power));
  }
  n.figures = JitterOf(n.ssb_power, n.carrier_hz);
  return n;
}

// The carrier, N^2 and the floor in the rule come from the first probe alone, so the probes and
// the loops later given to the rule must share its N, and FR for the carrier.
std::optional<NoiseRule> NoiseRuleFor(const std::vector<DesignRecord>& probes,
                                      const NoiseSources& sources, double from_hz, double to_hz,
                                      double tolerance) {
  if (probes.empty()) return std::nullopt;
  if (!sources.reference && !sources.vco && !sources.floor_dbc_per_hz) return std::nullopt;
  const std::optional<NoiseBand> band = CutBand(sources, from_hz, to_hz);
  if (!band) return std::nullopt;
  std::vector<Shaping> shapings;
  for (const DesignRecord& r : probes) shapings.push_back(ShapingOf(r, sources));
  // The first probe's own pieces, then each piece halved where the Gauss
  // rule on it misses any probe's share of the tolerance.
  std::vector<Piece> pieces =
      Refined(shapings[0], StartingPieces(shapings[0], sources, *band), tolerance).pieces;
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.ua < b.ua; });
  for (int round = 0; round < 40; ++round) {
    // For each piece, the largest fraction of the allowed error that it uses up in any of the
    // probes.
    std::vector<double> worst(pieces.size(), 0.0);
    bool done = true;
    for (const Shaping& s : shapings) {
      double total = 0;
      double error = 0;
      std::vector<double> errors(pieces.size());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece p = pieces[i];
        Evaluate(s, p);
        total += p.value[0] + p.value[1] + p.value[2];
        error += p.error;
        errors[i] = p.error;
      }
      if (error > tolerance * total) done = false;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        worst[i] = std::max(worst[i], errors[i] / (tolerance * total));
      }
    }
    // The count is tested before the halving, so the last round can carry it past kMostPieces.
    if (done || static_cast<int>(pieces.size()) >= kMostPieces) break;
    // Halve the pieces that hold more than their even part of the error.
    std::vector<Piece> next;
    // A probe that misses the tolerance has fractions summing to more than 1, so at least one
    // piece exceeds the even part and is halved. Fractions 0.9, 0.2, 0.1 and 0.1 against 0.25
    // halve just the first.
    const double even = 1.0 / static_cast<double>(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (worst[i] > even) {
        Piece left = pieces[i];
        Piece right = pieces[i];
        left.ub = right.ua = 0.5 * (pieces[i].ua + pieces[i].ub);
        next.push_back(left);
        next.push_back(right);
      } else {
        next.push_back(pieces[i]);
      }
    }
    pieces = std::move(next);
  }

  // The Gauss nodes of each piece, with the sources and the offset of the
  // change of variable folded into the weights.
  NoiseRule rule;
  rule.carrier_hz = static_cast<double>(probes[0].N) * probes[0].FR;
  const Shaping& s = shapings[0];
  for (const Piece& p : pieces) {
    const double centre = 0.5 * (p.ua + p.ub);
    const double half = 0.5 * (p.ub - p.ua);
    for (int j = 1; j < 15; j += 2) {
      // Maps j onto the stored half of the nodes: j = 9 gives k = 5, the node +0.4058 with Gauss
      // weight entry 2, the mirror of j = 5.
      const int k = j < 8 ? j : 14 - j;
      const double u = centre + (j < 8 ? -half : half) * kKronrodNodes[static_cast<std::size_t>(k)];
      const double weight = kGaussWeights[static_cast<std::size_t>(k / 2)] * half;
      const double f = std::exp(u);
      const double w = 2.0 * PI * f;
      rule.w2.push_back(w * w);
      // Reference and floor share one weight because both pass through the closed-loop power. Only
      // the sum over the sources can be had from the rule, not their shares.
      rule.through_h.push_back(weight * f * s.n2 *
                               (p.reference.At(u) + (s.has_floor ? s.floor : 0.0)));
      rule.through_error.push_back(weight * f * p.vco.At(u));
    }
  }
  return rule;
}

// Gives each loop's total power; out must hold at least as many values as loops. For 19 loops, two
// blocks of 8 are done side by side and the last 3 by RulePower.
void RulePowers(const NoiseRule& rule, std::span<const ClosedLoop> loops, std::span<double> out) {
  constexpr std::size_t kLanes = 8;
  std::size_t i = 0;
  for (; i + kLanes <= loops.size(); i += kLanes) {
    // The loops of the lanes by their terms, so that each term of the
    // lanes lies side by side.
    double a0[kLanes], a1[kLanes], a2[kLanes], T2[kLanes], sum[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
      a0[k] = loops[i + k].a0;
      a1[k] = loops[i + k].a1;
      a2[k] = loops[i + k].a2;
      T2[k] = loops[i + k].T2;
      sum[k] = 0;
    }
    for (std::size_t j = 0; j < rule.w2.size(); ++j) {
      const double w2 = rule.w2[j];
      const double through_h = rule.through_h[j];
      const double through_error = rule.through_error[j];
      // The lanes are the inner loop so that the same arithmetic runs across all eight at one
      // node, which suits vector instructions.
      for (std::size_t k = 0; k < kLanes; ++k) {
        const LoopPowers p = LoopPowersAt({a0[k], a1[k], a2[k], T2[k]}, w2);
        sum[k] += through_h * p.closed_loop + through_error * p.error;
      }
    }
    for (std::size_t k = 0; k < kLanes; ++k) out[i + k] = sum[k];
  }
  for (; i < loops.size(); ++i) out[i] = RulePower(rule, loops[i]);
}

OutputPoint OutputPointAt(const DesignRecord& r, const NoiseSources& s, double offset_hz) {
  const ClosedLoop l = ClosedLoopOf(r);
  const double n2 = static_cast<double>(r.N) * r.N;
  // N^2 is included here, so N = 100 with a closed-loop power of 1 adds 40 dB.
  const double through_h = 10.0 * std::log10(n2 * ClosedLoopPower(l, offset_hz));
  const double through_e = 10.0 * std::log10(ErrorPower(l, offset_hz));
  OutputPoint p;
  p.offset_hz = offset_hz;
  double sum = 0;
  // Sets the source's own figure and sums in plain power, since dB values cannot be added. Without
  // a source the sum stays 0 and the total is minus infinity.
  const auto add = [&sum](std::optional<double>& into, double dbc) {
    into = dbc;
    sum += std::pow(10.0, dbc / 10.0);
  };
  if (s.reference) add(p.reference_dbc, ProfileDbcAt(*s.reference, offset_hz) + through_h);
  if (s.vco) add(p.vco_dbc, ProfileDbcAt(*s.vco, offset_hz) + through_e);
  if (s.floor_dbc_per_hz) add(p.floor_dbc, *s.floor_dbc_per_hz + through_h);
  p.total_dbc = 10.0 * std::log10(sum);
  return p;
}

std::vector<double> LogOffsets(double from_hz, double to_hz, int per_decade) {
  const double decades = std::log10(to_hz / from_hz);
  // The 1e-9 keeps rounding from adding a step: 10 to 1000 Hz at 10 per decade gives 20 steps and
  // 21 offsets. Equal limits still give one step, hence two equal offsets.
  const int steps = std::max(1, static_cast<int>(std::ceil(decades * per_decade - 1e-9)));
  std::vector<double> offsets;
  for (int i = 0; i <= steps; ++i) {
    // The last offset is to_hz itself, as a computed power could land just past the end of the
    // band.
    offsets.push_back(i == steps ? to_hz : from_hz * std::pow(10.0, decades * i / steps));
  }
  return offsets;
}

}  // namespace morva
