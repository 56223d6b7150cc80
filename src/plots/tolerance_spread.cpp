#include "plots/tolerance_spread.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "design/figures.h"
#include "platform/run_error.h"
#include "plots/spread_jitter.h"

namespace morva {

namespace {

// The catalogue's figures, in the order of SpreadFigure.
constexpr FigureId kFigures[kSpreadFigures] = {
    FigureId::F3,
    FigureId::DF,
    FigureId::FN,
    FigureId::FX,
    FigureId::PhaseMargin,
    FigureId::GainMarginLO,
    FigureId::GainMarginHI,
    FigureId::FL,
    FigureId::FP,
    FigureId::FT,
    FigureId::RefSuppression,
};

// A draw in [0, 1) from the top 53 bits of the source.
double Uniform(std::mt19937_64& source) {
  return static_cast<double>(source() >> 11) * 0x1.0p-53;
}

// A part drawn uniformly within its band from the draw `u`.
float Drawn(float nominal, double percent, double u) {
  return checked::Store(nominal * (1.0 + percent / 100.0 * (2.0 * u - 1.0)));
}

// Designs are drawn, analysed and counted in blocks of this many.
constexpr long long kBlock = 4096;
constexpr int kDrawsPerDesign = 5;

// What the designs of one thread came to, apart from the figures.
struct Tally {
  long long pull_in_failures = 0;
  std::map<int, long long> run_time_errors;
};

// The values of one figure for every design, those of the designs that
// passed at the start of their block, in the order of the designs.
using FigureValues = std::unique_ptr<float[]>;

// The five parts of a design from its five draws, in the order drawn.
using Draws = std::array<double, kDrawsPerDesign>;

// One design analysed as the Bode plot analyses it, its parts drawn from
// `u`: false when it failed the pull-in test or raised a run-time error,
// which are counted in `tally`.
bool AnalyseOne(const DesignRecord& inputs, const Tolerances& t, const Draws& u, DesignRecord& r,
                Tally& tally) {
  const DesignFlags flags;  // entered by hand: the pull-in test is made
  r = inputs;
  try {
    r.R1 = Drawn(inputs.R1, t.R_percent, u[0]);
    r.C1 = Drawn(inputs.C1, t.C_percent, u[1]);
    r.R2 = Drawn(inputs.R2, t.R_percent, u[2]);
    r.KV = Drawn(inputs.KV, t.KV_percent, u[3]);
    r.KD = Drawn(inputs.KD, t.KD_percent, u[4]);
    AnalyzeComponents(r);
    VcoNoise(r);
    if (ComputeFigures(r, flags).pull_in_warning) {
      ++tally.pull_in_failures;
      return false;
    }
  } catch (const RunError& failure) {
    ++tally.run_time_errors[failure.code];
    return false;
  }
  return true;
}

// Designs analysed side by side, this many at a time.
constexpr std::size_t kLanes = 16;
using Lane = std::array<double, kLanes>;

// The steps of AnalyseOne over the lanes of `u`, each value formed by the
// same operations in the same order, so that each is the very value
// AnalyseOne stores. Instead of raising a run-time error, a step marks its
// lane in `doubtful`, and so does a failed pull-in test (the marks err on
// the side of doubt); a marked lane may hold anything and is analysed again
// by AnalyseOne. Values that are not among the spread's figures (the VCO
// noise, the noise figure, the times) are checked as AnalyseOne checks
// them, not computed where that can be helped. The figures go to
// figures[f][lane].
void AnalyseLanes(const DesignRecord& in, const Tolerances& t, const std::array<Draws, kLanes>& u,
                  std::array<Lane, kSpreadFigures>& figures, std::array<int, kLanes>& doubtful) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kDoubleMax = std::numeric_limits<double>::max();
  constexpr double kTwoPi = 2.0 * PI;
  const auto div = [](double a, double b, int& mark) {
    mark |= b == 0.0 ? 1 : 0;
    return a / b;
  };
  const auto root = [](double x, int& mark) {
    mark |= x >= 0.0 ? 0 : 1;
    return std::sqrt(x);
  };
  // A value rounded to 32 bits as Store rounds it.
  const auto store = [](double x, int& mark) -> double {
    mark |= std::fabs(x) <= kFloatMax ? 0 : 1;
    return static_cast<float>(x);
  };
  const auto drawn = [&](float nominal, double percent, double draw, int& mark) {
    return store(nominal * (1.0 + percent / 100.0 * (2.0 * draw - 1.0)), mark);
  };
  const bool passive = in.loop_type == kPassiveLoop;
  const double ko = passive ? 1.0 : in.KO;
  const double kl = DetectorGain(in.detector_type);
  const bool digital = in.detector_type == 5 || in.detector_type == 6;
  int common = 0;
  const double wr = store(2.0 * PI * in.FR, common);

  Lane t1s, t2s, wns, dfs, xs;
  for (std::size_t i = 0; i < kLanes; ++i) {
    int& m = doubtful[i];
    m = common;
    const double r1 = drawn(in.R1, t.R_percent, u[i][0], m);
    const double c1 = drawn(in.C1, t.C_percent, u[i][1], m);
    const double r2 = drawn(in.R2, t.R_percent, u[i][2], m);
    const double kv = drawn(in.KV, t.KV_percent, u[i][3], m);
    const double kd = drawn(in.KD, t.KD_percent, u[i][4], m);
    // The components.
    const double t1 = passive ? store((r1 + r2) * c1, m) : store(r1 * c1, m);
    const double t2 = store(r2 * c1, m);
    const double k = store(div(static_cast<double>(in.KA) * kd * kv, in.N, m), m);
    store(div(1.0, ko * t1 * 2.0 * PI, m), m);
    store(div(1.0, t2 * 2.0 * PI, m), m);
    const double wn = store(root(div(k, t1, m), m), m);
    const double fn = store(wn / kTwoPi, m);
    double df = 0;
    if (passive) {
      const double a2 = store(div(1.0, t2, m) - div(1.0, t1, m), m);
      const double kf = store(div(k * t2, t1, m), m);
      const double kt = store(div(1.0, t1, m) + kf, m);
      df = store(0.5 * root(div(1.0, k * t1, m), m) * (k * t2 + 1.0), m);
      store(div(0.25 * (kt + a2) * kf, kt, m), m);
    } else {
      const double a2 = store(div(1.0, t2, m), m);
      const double kf = store(div(k * t2, t1, m), m);
      store(div(1.0, t1, m) + kf, m);
      df = store(0.5 * t2 * wn, m);
      store(0.25 * (div(a2, kf, m) + 1.0) * kf, m);
    }
    const double dw = store(2.0 * df * df + 1.0, m);
    const double w3 = store(wn * root(dw + root(dw * dw + 1.0, m), m), m);
    const double fx =
        store(fn * root(2.0 * df * df + root(4.0 * df * df * df * df + 1.0, m), m), m);
    // The VCO noise.
    const double w = store(0.1 * w3, m);
    const double a = div(w * k * t2, t1, m);
    const double b = div(k, t1, m) - w * w;
    const double vco = div(w * w, root(a * a + b * b, m), m);
    m |= vco > 0.0 && vco <= kDoubleMax ? 0 : 1;
    // The tracking exponent, but for its arctangent.
    double x = 0;
    if (df > 1.00001f) {
      x = store(div(df, root(df * df - 1.0, m), m), m);
      div(1.0, x, m);
    } else if (df < 0.9999f) {
      x = store(div(df, root(1.0 - df * df, m), m), m);
      div(1.0, x, m);
    }
    // The figures.
    const double pull_in_drive = 4.0 * df * wn * k;
    const double pull_in_limit = 2.0 * wn * wn;
    m |= pull_in_drive < pull_in_limit ? 1 : 0;
    const double filter = store(div(ko * root((wr * t2) * (wr * t2) + 1.0, m),
                                    root((ko * t1 * wr) * (ko * t1 * wr) + 1.0, m), m),
                                m);
    const double open_loop = store(div(k * filter, wr, m), m);
    m |= open_loop > 0.0 ? 0 : 1;
    const double ratio = div(static_cast<double>(in.N) * fx, in.FR, m);
    const double noise = root(ratio * ratio + 1.0, m);
    m |= noise > 0.0 && noise <= kDoubleMax ? 0 : 1;
    m |= passive || ko * t1 > 0.0 ? 0 : 1;
    m |= k * t2 > 0.0 ? 0 : 1;

    figures[0][i] = store(w3 / kTwoPi, m);
    figures[1][i] = df;
    figures[2][i] = fn;
    figures[3][i] = fx;
    figures[6][i] = k * t2;                   // the high gain margin's, below
    figures[10][i] = open_loop;               // the reference suppression's, below
    figures[4][i] = store(2.0 * PI * fx, m);  // WX, for the phase margin below
    t1s[i] = t1;
    t2s[i] = t2;
    wns[i] = wn;
    dfs[i] = df;
    xs[i] = x;
    if (kl == 0.0) continue;
    const double wl = store(kl * 2.0 * df * wn, m);
    store(div(1.0, wn, m), m);
    const double wp = store(kl * root(pull_in_drive - pull_in_limit, m), m);
    store(div(wp * wp, 2.0 * df * wn * wn * wn, m), m);
    figures[7][i] = store(wl / kTwoPi, m);
    figures[8][i] = store(wp / kTwoPi, m);
    if (!digital) figures[9][i] = store(store(kl * 1.8 * wn * (df + 1.0), m) / kTwoPi, m);
  }

  // The library's logarithms, arctangents and powers, lane by lane, as the
  // analysis takes them.
  const auto decibels = [](double ratio) { return 20.0 * (std::log(ratio) / std::log(10.0)); };
  for (std::size_t i = 0; i < kLanes; ++i) {
    int& m = doubtful[i];
    if (m != 0) continue;
    const double wx = figures[4][i];
    figures[4][i] = passive
                        ? store((std::atan(wx * t2s[i]) - std::atan(wx * t1s[i])) * DEG + 90.0, m)
                        : store(std::atan(wx * t2s[i]) * DEG, m);
    figures[5][i] = passive ? 0.0 : store(decibels(ko * t1s[i]), m);
    figures[6][i] = store(decibels(figures[6][i]), m);
    figures[10][i] = store(decibels(figures[10][i]), m);
    if (kl == 0.0 || !digital) continue;
    const double x = xs[i];
    const double df = dfs[i];
    const double k_df = df > 1.00001f || df < 0.9999f ? store(x * std::atan(1.0 / x), m) : 0.0;
    const double power = std::exp(k_df);
    m |= std::fabs(power) <= kFloatMax ? 0 : 1;
    figures[9][i] = store(store(kl * wns[i] * power, m) / kTwoPi, m);
  }
}

// Analyses the designs [first, last), whose draws `source` gives next:
// each figure of the designs that passed goes to values[f][first],
// values[f][first + 1], ... in the order of the designs. Gives how many
// passed.
long long AnalyseBlock(const DesignRecord& inputs, const Tolerances& t, std::mt19937_64& source,
                       long long first, long long last,
                       std::array<FigureValues, kSpreadFigures>& values, Tally& tally,
                       const SpreadJitter* jitter, float* jitters) {
  long long passed = 0;
  std::array<Draws, kLanes> u{};
  std::array<Lane, kSpreadFigures> figures{};
  std::array<int, kLanes> doubtful{};
  DesignRecord r;
  // Looked up once: a call in the loop below would cost every design, not
  // only those analysed one by one.
  std::array<float DesignRecord::*, kSpreadFigures> fields{};
  for (std::size_t f = 0; f < kSpreadFigures; ++f) fields[f] = FigureEntry(kFigures[f]).member;
  for (long long i = first; i < last; i += static_cast<long long>(kLanes)) {
    const auto lanes = static_cast<std::size_t>(std::min<long long>(last - i, kLanes));
    // All five draws are made for every design, so that one seed gives one
    // set of designs whatever the tolerances and whatever fails.
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      for (double& draw : u[lane]) draw = Uniform(source);
    }
    AnalyseLanes(inputs, t, u, figures, doubtful);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const auto at = static_cast<std::size_t>(first + passed);
      if (doubtful[lane] == 0) {
        for (std::size_t f = 0; f < kSpreadFigures; ++f) {
          values[f][at] = static_cast<float>(figures[f][lane]);
        }
      } else if (AnalyseOne(inputs, t, u[lane], r, tally)) {
        for (std::size_t f = 0; f < kSpreadFigures; ++f) {
          values[f][at] = r.*fields[f];
        }
      } else {
        continue;
      }
      if (jitter) {
        // The parts as drawn, as AnalyseOne draws them.
        DesignRecord drawn = inputs;
        drawn.R1 = Drawn(inputs.R1, t.R_percent, u[lane][0]);
        drawn.C1 = Drawn(inputs.C1, t.C_percent, u[lane][1]);
        drawn.R2 = Drawn(inputs.R2, t.R_percent, u[lane][2]);
        drawn.KV = Drawn(inputs.KV, t.KV_percent, u[lane][3]);
        drawn.KD = Drawn(inputs.KD, t.KD_percent, u[lane][4]);
        jitters[at] = DesignJitter(*jitter, drawn);
      }
      ++passed;
    }
  }
  return passed;
}

// Runs work(0) on the calling thread and work(1) to work(count - 1) on
// threads of their own, and waits for them all. Fewer threads run when the
// system gives no more, so no `work` may wait for a fellow to start. The
// first exception a thread threw is thrown here again.
template <typename Work>
void OnThreads(int count, const Work& work) {
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(count, 1)));
  const auto guarded = [&](int index) {
    try {
      work(index);
    } catch (...) {
      failures[static_cast<std::size_t>(index)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back(guarded, i);
    } catch (const std::system_error&) {
      break;
    }
  }
  guarded(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Keys that order as the 32-bit values they come from (-0 before +0; a
// stored figure is never a NaN), and back.
std::uint32_t KeyOf(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

float ValueOf(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x80000000u) != 0 ? key & 0x7FFFFFFFu : ~key);
}

// Keys held in memory, visited as SelectKeys visits them.
struct HeldKeys {
  std::span<const std::uint32_t> keys;
  template <typename Visit>
  void operator()(const Visit& visit) const {
    for (const std::uint32_t key : keys) visit(key);
  }
};

// Keys met through `each(visit)`, which calls visit(key) for every one.
// Sorting them would put out[i] at ranks[i] (the ranks ascending, below
// `size`). Found by counting: the keys are counted into buckets over their
// range, and only the keys of the buckets that hold a wanted rank are
// looked at further, the same way, until few enough are left to sort.
template <typename Each>
void SelectKeys(const Each& each, std::size_t size, std::span<const std::size_t> ranks,
                std::span<std::uint32_t> out) {
  constexpr std::size_t kSortBelow = 2048;
  if (ranks.empty() || size == 0) return;
  std::uint32_t low = 0xFFFFFFFFu;
  std::uint32_t high = 0;
  each([&](std::uint32_t key) {
    low = std::min(low, key);
    high = std::max(high, key);
  });
  const auto sorted = [&] {
    std::vector<std::uint32_t> keys;
    keys.reserve(size);
    each([&](std::uint32_t key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < ranks.size(); ++i) out[i] = keys[ranks[i]];
  };
  if (size <= kSortBelow) return sorted();
  if (low == high) return std::fill(out.begin(), out.end(), low);
  int shift = 0;
  // About eight keys to a bucket where they spread evenly, and at most
  // 2^14 buckets, which stay in the processor's nearest cache.
  const int bucket_bits = std::clamp(static_cast<int>(std::bit_width(size / 8)), 6, 14);
  while (((high - low) >> shift) >= (1u << bucket_bits)) ++shift;
  const std::size_t buckets = ((high - low) >> shift) + 1;
  std::vector<std::size_t> count(buckets, 0);
  each([&](std::uint32_t key) { ++count[(key - low) >> shift]; });

  // The buckets that hold a wanted rank, each with the ranks it holds.
  struct Wanted {
    std::size_t bucket, first, size;  // where its keys start among all
    std::size_t ranks_from, ranks_to;
    std::vector<std::uint32_t> keys;
  };
  std::vector<Wanted> wanted;
  std::size_t start = 0;
  std::size_t next = 0;
  for (std::size_t b = 0; b < buckets && next < ranks.size(); ++b) {
    const std::size_t from = next;
    while (next < ranks.size() && ranks[next] < start + count[b]) ++next;
    if (next > from) wanted.push_back({b, start, count[b], from, next, {}});
    start += count[b];
  }
  std::vector<int> slot(buckets, -1);
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    slot[wanted[w].bucket] = static_cast<int>(w);
    wanted[w].keys.reserve(wanted[w].size);
  }
  each([&](std::uint32_t key) {
    const int w = slot[(key - low) >> shift];
    if (w >= 0) wanted[static_cast<std::size_t>(w)].keys.push_back(key);
  });
  for (Wanted& w : wanted) {
    std::vector<std::size_t> within;
    for (std::size_t i = w.ranks_from; i < w.ranks_to; ++i) within.push_back(ranks[i] - w.first);
    SelectKeys(HeldKeys{w.keys}, w.keys.size(), within,
               out.subspan(w.ranks_from, w.ranks_to - w.ranks_from));
  }
}

// The two ranks a percentile lies between (at rank p*(n-1)).
struct PercentileRanks {
  double rank;
  std::size_t below, above;
};

PercentileRanks RanksOf(std::size_t n, double p) {
  const double rank = p * static_cast<double>(n - 1);
  const auto below = static_cast<std::size_t>(std::floor(rank));
  return {rank, below, std::min(below + 1, n - 1)};
}

// The spread of one figure over the `n` values that `each` visits.
template <typename Each>
void SpreadOf(const Each& each, std::size_t n, FigureSpread& out) {
  if (n == 0) return;
  const PercentileRanks p1 = RanksOf(n, 0.01);
  const PercentileRanks median = RanksOf(n, 0.5);
  const PercentileRanks p99 = RanksOf(n, 0.99);
  std::vector<std::size_t> ranks = {0,         p1.below,  p1.above, median.below, median.above,
                                    p99.below, p99.above, n - 1};
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  std::vector<std::uint32_t> found(ranks.size());
  SelectKeys(each, n, ranks, found);
  const auto at = [&](std::size_t rank) {
    return ValueOf(found[static_cast<std::size_t>(
        std::lower_bound(ranks.begin(), ranks.end(), rank) - ranks.begin())]);
  };
  // Between the sorted values at its two ranks, computed in double.
  const auto percentile = [&](const PercentileRanks& p) {
    const double low = at(p.below);
    return static_cast<float>(low + (p.rank - static_cast<double>(p.below)) * (at(p.above) - low));
  };
  out.min = at(0);
  out.p1 = percentile(p1);
  out.median = percentile(median);
  out.p99 = percentile(p99);
  out.max = at(n - 1);
}

}  // namespace

FigureId SpreadFigureId(SpreadFigure figure) {
  return kFigures[static_cast<std::size_t>(figure)];
}

float DesignRecord::*SpreadField(SpreadFigure figure) {
  return FigureEntry(SpreadFigureId(figure)).member;
}

bool IsDetectorFigure(SpreadFigure figure) {
  return FigureEntry(SpreadFigureId(figure)).computed == WhenComputed::WithDetectorFigures;
}

FigureSpread SpreadOfValues(std::span<const float> values) {
  FigureSpread out;
  const auto each = [&](const auto& visit) {
    for (const float x : values) visit(KeyOf(x));
  };
  SpreadOf(each, values.size(), out);
  return out;
}

ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed, int threads,
                                   const SpreadNoise* noise) {
  ToleranceSpread spread;
  spread.samples = samples;
  spread.nominal = inputs;
  DesignFlags nominal_flags;
  spread.nominal_run = RunOldDesign(spread.nominal, nominal_flags);
  std::optional<SpreadJitter> jitter;
  if (noise) jitter = SpreadJitterFor(inputs, spread.nominal, tolerances, *noise);
  const SpreadJitter* jitter_rule = jitter ? &*jitter : nullptr;
  const bool detector = KnownDetector(inputs.detector_type);

  const long long designs = std::max(samples, 0LL);
  const long long blocks = (designs + kBlock - 1) / kBlock;
  // A thread takes longer to start than a few blocks take to analyse on a
  // busy machine: each thread has four blocks at least.
  threads = static_cast<int>(std::clamp<long long>(threads, 1, std::max((blocks + 3) / 4, 1LL)));
  const auto block_end = [&](long long b) { return std::min((b + 1) * kBlock, designs); };

  std::array<FigureValues, kSpreadFigures> values;
  for (FigureValues& v : values) v.reset(new float[static_cast<std::size_t>(designs)]);
  FigureValues jitters(jitter ? new float[static_cast<std::size_t>(designs)] : nullptr);
  std::vector<long long> passed(static_cast<std::size_t>(blocks));
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::mt19937_64 source(seed);
  if (threads == 1) {
    for (long long b = 0; b < blocks; ++b) {
      passed[static_cast<std::size_t>(b)] =
          AnalyseBlock(inputs, tolerances, source, b * kBlock, block_end(b), values, tallies[0],
                       jitter_rule, jitters.get());
    }
  } else {
    // The calling thread runs through the draws in order and notes where
    // each block's draws begin (skipping is much quicker than drawing);
    // every thread, the calling one once it is through, analyses blocks
    // from their own copy of the source.
    std::vector<std::mt19937_64> block_sources(static_cast<std::size_t>(blocks));
    std::atomic<long long> next_block = 0;
    std::mutex noting;
    std::condition_variable noted_more;
    long long noted = 0;  // blocks whose source is noted, under `noting`
    OnThreads(threads, [&](int thread) {
      if (thread == 0) {
        for (long long b = 0; b < blocks; ++b) {
          block_sources[static_cast<std::size_t>(b)] = source;
          source.discard(static_cast<unsigned long long>(block_end(b) - b * kBlock) *
                         kDrawsPerDesign);
          const std::lock_guard lock(noting);
          noted = b + 1;
          noted_more.notify_all();
        }
      }
      for (long long b = next_block++; b < blocks; b = next_block++) {
        {
          std::unique_lock lock(noting);
          noted_more.wait(lock, [&] { return noted > b; });
        }
        passed[static_cast<std::size_t>(b)] =
            AnalyseBlock(inputs, tolerances, block_sources[static_cast<std::size_t>(b)], b * kBlock,
                         block_end(b), values, tallies[static_cast<std::size_t>(thread)],
                         jitter_rule, jitters.get());
      }
    });
  }
  for (const Tally& tally : tallies) {
    spread.pull_in_failures += tally.pull_in_failures;
    for (const auto& [code, count] : tally.run_time_errors) spread.run_time_errors[code] += count;
  }
  for (long long count : passed) spread.analysed += count;

  // Each figure on a thread of its own: the order statistics of the values
  // of the designs that passed.
  std::atomic<std::size_t> next_figure = 0;
  OnThreads(std::min(threads, kSpreadFigures), [&](int) {
    for (std::size_t f = next_figure++; f < kSpreadFigures; f = next_figure++) {
      FigureSpread& out = spread.figures[f];
      if (!IsComputed(kFigures[f], true, detector)) continue;
      if (spread.nominal_run.figures_computed) {
        out.nominal = FigureValue(spread.nominal, kFigures[f]);
      }
      const float* v = values[f].get();
      const auto each = [&](const auto& visit) {
        for (long long b = 0; b < blocks; ++b) {
          const float* first = v + b * kBlock;
          const float* last = first + passed[static_cast<std::size_t>(b)];
          for (const float* x = first; x != last; ++x) visit(KeyOf(*x));
        }
      };
      SpreadOf(each, static_cast<std::size_t>(spread.analysed), out);
    }
  });
  if (jitter) {
    spread.nominal_noise = jitter->nominal;
    FigureSpread& out = spread.jitter.emplace();
    if (spread.nominal_run.figures_computed) out.nominal = jitter->nominal.figures.jitter_s;
    const float* v = jitters.get();
    const auto each = [&](const auto& visit) {
      for (long long b = 0; b < blocks; ++b) {
        const float* first = v + b * kBlock;
        const float* last = first + passed[static_cast<std::size_t>(b)];
        for (const float* x = first; x != last; ++x) visit(KeyOf(*x));
      }
    };
    SpreadOf(each, static_cast<std::size_t>(spread.analysed), out);
  }
  return spread;
}

}  // namespace morva
