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
#include "design/figures.h"
#include "platform/run_error.h"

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

// A part drawn uniformly within its band from the draw `u`, before it is
// stored.
double DrawnValue(float nominal, double percent, double u) {
  return nominal * (1.0 + percent / 100.0 * (2.0 * u - 1.0));
}

float Drawn(float nominal, double percent, double u) {
  return checked::Store(DrawnValue(nominal, percent, u));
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

// What one thread keeps for the blocks it analyses: the draws and parts of
// a block's designs and which of them are doubtful.
struct BlockScratch {
  std::vector<Draws> draws = std::vector<Draws>(kBlock);
  std::array<std::vector<float>, kDrawsPerDesign> parts;
  std::vector<unsigned char> doubtful = std::vector<unsigned char>(kBlock);
  std::vector<unsigned char> overflow = std::vector<unsigned char>(kBlock);
  BlockScratch() {
    for (std::vector<float>& p : parts) p.resize(kBlock);
  }
};

// Analyses the designs [first, last), whose draws `source` gives next:
// each figure of the designs that passed goes to values[f][first],
// values[f][first + 1], ... in the order of the designs. Gives how many
// passed.
long long AnalyseBlock(const DesignRecord& inputs, const Tolerances& t, std::mt19937_64& source,
                       long long first, long long last,
                       std::array<FigureValues, kSpreadFigures>& values, Tally& tally,
                       BlockScratch& scratch) {
  const auto count = static_cast<std::size_t>(last - first);
  // All five draws are made for every design, so that one seed gives one
  // set of designs whatever the tolerances and whatever fails.
  for (std::size_t i = 0; i < count; ++i) {
    for (double& draw : scratch.draws[i]) draw = Uniform(source);
  }
  // The parts, and whether one is beyond a float (which Drawn raises).
  const std::array<float, kDrawsPerDesign> nominal = {inputs.R1, inputs.C1, inputs.R2, inputs.KV,
                                                      inputs.KD};
  const std::array<double, kDrawsPerDesign> percent = {t.R_percent, t.C_percent, t.R_percent,
                                                       t.KV_percent, t.KD_percent};
  std::fill_n(scratch.doubtful.begin(), count, 0);
  std::vector<unsigned char>& overflow = scratch.overflow;
  std::fill_n(overflow.begin(), count, 0);
  for (std::size_t p = 0; p < kDrawsPerDesign; ++p) {
    float* part = scratch.parts[p].data();
    for (std::size_t i = 0; i < count; ++i) {
      const double x = DrawnValue(nominal[p], percent[p], scratch.draws[i][p]);
      overflow[i] |= std::isinf(static_cast<float>(x)) ? 1 : 0;
      part[i] = static_cast<float>(x);
    }
  }
  const float* parts[kDrawsPerDesign];
  for (std::size_t p = 0; p < kDrawsPerDesign; ++p) parts[p] = scratch.parts[p].data();
  std::array<RowFigure, kSpreadFigures> figures;
  for (std::size_t f = 0; f < kSpreadFigures; ++f) {
    figures[f] = {kFigures[f], values[f].get() + first};
  }
  AnalyseRow(inputs, count, RowParts{parts[0], parts[1], parts[2], parts[3], parts[4]}, figures,
             scratch.doubtful.data());

  long long passed = 0;
  DesignRecord r;
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(first + passed);
    if (scratch.doubtful[i] == 0 && overflow[i] == 0) {
      for (std::size_t f = 0; f < kSpreadFigures; ++f) {
        values[f][at] = values[f][static_cast<std::size_t>(first) + i];
      }
    } else if (AnalyseOne(inputs, t, scratch.draws[i], r, tally)) {
      for (std::size_t f = 0; f < kSpreadFigures; ++f) {
        values[f][at] = r.*FigureEntry(kFigures[f]).member;
      }
    } else {
      continue;
    }
    ++passed;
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
                                   long long samples, std::uint64_t seed, int threads) {
  ToleranceSpread spread;
  spread.samples = samples;
  spread.nominal = inputs;
  DesignFlags nominal_flags;
  spread.nominal_run = RunOldDesign(spread.nominal, nominal_flags);
  const bool detector = KnownDetector(inputs.detector_type);

  const long long designs = std::max(samples, 0LL);
  const long long blocks = (designs + kBlock - 1) / kBlock;
  // A thread takes longer to start than a few blocks take to analyse on a
  // busy machine: each thread has four blocks at least.
  threads = static_cast<int>(std::clamp<long long>(threads, 1, std::max((blocks + 3) / 4, 1LL)));
  const auto block_end = [&](long long b) { return std::min((b + 1) * kBlock, designs); };

  std::array<FigureValues, kSpreadFigures> values;
  for (FigureValues& v : values) v.reset(new float[static_cast<std::size_t>(designs)]);
  std::vector<long long> passed(static_cast<std::size_t>(blocks));
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::mt19937_64 source(seed);
  if (threads == 1) {
    BlockScratch scratch;
    for (long long b = 0; b < blocks; ++b) {
      passed[static_cast<std::size_t>(b)] = AnalyseBlock(inputs, tolerances, source, b * kBlock,
                                                         block_end(b), values, tallies[0], scratch);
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
      BlockScratch scratch;
      for (long long b = next_block++; b < blocks; b = next_block++) {
        {
          std::unique_lock lock(noting);
          noted_more.wait(lock, [&] { return noted > b; });
        }
        passed[static_cast<std::size_t>(b)] =
            AnalyseBlock(inputs, tolerances, block_sources[static_cast<std::size_t>(b)], b * kBlock,
                         block_end(b), values, tallies[static_cast<std::size_t>(thread)], scratch);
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
  return spread;
}

}  // namespace morva
