#include "plots/tolerance_spread.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "design/analysis.h"
#include "design/figures.h"
#include "design/lane_math.h"
#include "platform/run_error.h"
#include "platform/worker_pool.h"
#include "plots/draw_stream.h"
#include "plots/spread_jitter.h"

// The spread's loops over many values are built twice, plainly and for
// the processor's 256-bit vectors (AVX2), and the wide build runs where the
// rows of designs do (design/lane_math.h). Each loop's operations are exact
// or the same double operations in the same order, so both give the same
// bits. A wide twin inlines its plain body, built again for the vectors.
#if defined(MORVA_WIDE_LANES)
#define MORVA_WIDE_TWIN __attribute__((target("avx2"), flatten))
#endif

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

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// Designs are drawn, analysed and counted in blocks of this many.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kDrawsPerDesign = 5;

// Runs work(0) on the calling thread and work(1) to work(count - 1) on
// the process's workers, and waits for them all. Fewer run when the system
// gives no more threads or the workers are busy, so no `work` may wait for
// a fellow to start. The first exception one threw is thrown here again.
template <typename Work>
void OnThreads(int count, const Work& work) {
  WorkerPool::Shared().Run(count, work);
}

// A design analysed alone, as the Bode plot analyses it: its outcome, and
// in `r` its figures where it was analysed.
int AnalyseAlone(const DesignRecord& common, const RowParts& parts, std::size_t i,
                 DesignRecord& r) {
  const DesignFlags flags;  // entered by hand: the pull-in test is made
  r = common;
  r.R1 = parts.R1[i];
  r.C1 = parts.C1[i];
  r.R2 = parts.R2[i];
  r.KV = parts.KV[i];
  r.KD = parts.KD[i];
  try {
    AnalyzeComponents(r);
    VcoNoise(r);
    if (ComputeFigures(r, flags).pull_in_warning) return kDesignFailedPullIn;
  } catch (const RunError& failure) {
    return failure.code;
  }
  return kDesignAnalysed;
}

// What one thread keeps for the designs it analyses, a block at a time.
struct Scratch {
  std::vector<std::uint64_t> draws = std::vector<std::uint64_t>(kBlock * kDrawsPerDesign);
  std::vector<float> drawn = std::vector<float>(kBlock * kDrawsPerDesign);
  std::array<std::vector<float>, kDrawsPerDesign> parts;
  std::vector<unsigned char> doubtful = std::vector<unsigned char>(kBlock);
  std::vector<int> outcomes = std::vector<int>(kBlock);
  DesignRecord alone;
  Scratch() {
    for (std::vector<float>& p : parts) p.resize(kBlock);
  }
  RowParts Parts(std::size_t offset = 0) const {
    return {parts[0].data() + offset, parts[1].data() + offset, parts[2].data() + offset,
            parts[3].data() + offset, parts[4].data() + offset};
  }
};

// A thread's scratch, kept from one spread to the next so that its pages
// are not faulted in and cleared again each time; a fresh one where the
// thread's own is in use already (a spread inside a spread).
class ThreadScratch {
 public:
  ThreadScratch() : kept_(Kept()), own_(kept_.in_use ? std::make_unique<Scratch>() : nullptr) {
    if (!own_) kept_.in_use = true;
  }
  ~ThreadScratch() {
    if (!own_) kept_.in_use = false;
  }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;
  Scratch& operator*() { return own_ ? *own_ : kept_.scratch; }

 private:
  struct KeptScratch {
    Scratch scratch;
    bool in_use = false;
  };
  static KeptScratch& Kept() {
    thread_local KeptScratch kept;
    return kept;
  }
  KeptScratch& kept_;
  std::unique_ptr<Scratch> own_;
};

// Analyses `count` designs whose parts are `parts`: each analysed on the
// rows of design/analysis.h, and again alone where a row found it doubtful.
// outcomes[i] comes in as kDesignAnalysed or as the error of a design
// already failed (which is left alone), and leaves as the design's outcome;
// each figure's out[i] is its value where the design was analysed, NaN
// otherwise and for detector figures without a detector.
void AnalyseSpan(const DesignRecord& common, std::size_t count, const RowParts& parts,
                 std::span<const RowFigure> figures, int* outcomes, Scratch& scratch) {
  AnalyseRow(common, count, parts, figures, scratch.doubtful.data());
  const bool detector = KnownDetector(common.detector_type);
  for (std::size_t i = 0; i < count; ++i) {
    if (outcomes[i] == kDesignAnalysed && scratch.doubtful[i] != 0) {
      outcomes[i] = AnalyseAlone(common, parts, i, scratch.alone);
      if (outcomes[i] == kDesignAnalysed) {
        for (const RowFigure& figure : figures) {
          figure.out[i] = scratch.alone.*FigureEntry(figure.id).member;
        }
      }
    }
    if (outcomes[i] != kDesignAnalysed) {
      for (const RowFigure& figure : figures) figure.out[i] = kNotANumber;
    }
  }
  if (detector) return;
  for (const RowFigure& figure : figures) {
    if (FigureEntry(figure.id).computed == WhenComputed::WithDetectorFigures) {
      std::fill_n(figure.out, count, kNotANumber);
    }
  }
}

// A draw in [0, 1) from the top 53 bits of an output.
double Uniform(std::uint64_t output) {
  // The 53 bits as two whole numbers that fit 32 bits, each exact as a
  // double, as is their sum: the value of (output >> 11) as double, in
  // operations the processor's vectors have.
  const std::uint64_t bits = output >> 11;
  const double whole = static_cast<double>(static_cast<std::int32_t>(bits >> 26)) * 0x1p26 +
                       static_cast<double>(static_cast<std::int32_t>(bits & 0x3FFFFFF));
  return whole * 0x1.0p-53;
}

// The parts of designs from their draws, in the order drawn (part p of
// design i from draws[i * kDrawsPerDesign + p]): draws in groups of 20,
// four designs' worth, so that the same place in every group has the same
// part and the work runs on the processor's vectors.
void DrawnPartsPlain(const std::uint64_t* draws, std::size_t count,
                     const float (&nominal)[kDrawsPerDesign],
                     const double (&percent)[kDrawsPerDesign], float* out) {
  constexpr std::size_t kGroup = 4 * kDrawsPerDesign;
  double base[kGroup];
  double scale[kGroup];
  for (std::size_t k = 0; k < kGroup; ++k) {
    base[k] = nominal[k % kDrawsPerDesign];
    scale[k] = percent[k % kDrawsPerDesign] / 100.0;
  }
  std::size_t j = 0;
  for (; j + kGroup <= count; j += kGroup) {
    for (std::size_t k = 0; k < kGroup; ++k) {
      out[j + k] =
          static_cast<float>(base[k] * (1.0 + scale[k] * (2.0 * Uniform(draws[j + k]) - 1.0)));
    }
  }
  for (std::size_t k = 0; j < count; ++j, ++k) {
    out[j] = static_cast<float>(base[k] * (1.0 + scale[k] * (2.0 * Uniform(draws[j]) - 1.0)));
  }
}

#if defined(MORVA_WIDE_LANES)
MORVA_WIDE_TWIN void DrawnPartsWide(const std::uint64_t* draws, std::size_t count,
                                    const float (&nominal)[kDrawsPerDesign],
                                    const double (&percent)[kDrawsPerDesign], float* out) {
  return DrawnPartsPlain(draws, count, nominal, percent, out);
}
#endif

void DrawnParts(const std::uint64_t* draws, std::size_t count,
                const float (&nominal)[kDrawsPerDesign], const double (&percent)[kDrawsPerDesign],
                float* out) {
#if defined(MORVA_WIDE_LANES)
  if (lanes::WideLanes()) return DrawnPartsWide(draws, count, nominal, percent, out);
#endif
  return DrawnPartsPlain(draws, count, nominal, percent, out);
}

// Draws the next `count` designs of the spread from `stream` and analyses
// them: the figures of design i to figures[f].out[i] (NaN where it was not
// analysed), its outcome to scratch.outcomes[i]. Each part is drawn
// uniformly within its band, nominal*(1 + t/100*(2u - 1)), and stored to
// 32 bits; a part beyond a float raises 6, as its store does. All five
// draws are made for every design, so that one seed gives one set of
// designs whatever the tolerances and whatever fails.
void DrawAndAnalyse(const DesignRecord& inputs, const Tolerances& t, DrawStream& stream,
                    std::size_t count, std::span<const RowFigure> figures, Scratch& scratch) {
  stream.Fill(scratch.draws.data(), count * kDrawsPerDesign);
  const float nominal[kDrawsPerDesign] = {inputs.R1, inputs.C1, inputs.R2, inputs.KV, inputs.KD};
  const double percent[kDrawsPerDesign] = {t.R_percent, t.C_percent, t.R_percent, t.KV_percent,
                                           t.KD_percent};
  int* outcomes = scratch.outcomes.data();
  std::fill_n(outcomes, count, kDesignAnalysed);
  float* drawn = scratch.drawn.data();
  DrawnParts(scratch.draws.data(), count * kDrawsPerDesign, nominal, percent, drawn);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t p = 0; p < kDrawsPerDesign; ++p) {
      const float part = drawn[i * kDrawsPerDesign + p];
      scratch.parts[p][i] = part;
      if (std::isinf(part)) outcomes[i] = err::kOverflow;
    }
  }
  AnalyseSpan(inputs, count, scratch.Parts(), figures, outcomes, scratch);
}

// The figures of the spread as RowFigures into `values` from design
// `first` on, the values of figure f starting at values[f].
std::array<RowFigure, kSpreadFigures> FiguresAt(const std::array<float*, kSpreadFigures>& values,
                                                std::size_t first) {
  std::array<RowFigure, kSpreadFigures> figures;
  for (std::size_t f = 0; f < kSpreadFigures; ++f) figures[f] = {kFigures[f], values[f] + first};
  return figures;
}

// What the designs of one thread came to, apart from the figures.
struct Tally {
  long long pull_in_failures = 0;
  std::map<int, long long> run_time_errors;
  void Count(int outcome) {
    if (outcome == kDesignFailedPullIn) {
      ++pull_in_failures;
    } else if (outcome != kDesignAnalysed) {
      ++run_time_errors[outcome];
    }
  }
};

// A value's bits as a signed number that orders as the values do (-0
// before +0; a stored figure is never a NaN): all but the sign flipped where
// the sign is set.
std::int32_t Ordered(std::int32_t bits) {
  return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}

// Keys that order as the 32-bit values they come from: the ordered bits
// with their top bit flipped, so that they order as unsigned numbers; and
// back.
std::uint32_t KeyOfOrdered(std::int32_t ordered) {
  return static_cast<std::uint32_t>(ordered) ^ 0x80000000u;
}
std::int32_t OrderedOfKey(std::uint32_t key) {
  return static_cast<std::int32_t>(key ^ 0x80000000u);
}

std::uint32_t KeyOf(float x) {
  return KeyOfOrdered(Ordered(std::bit_cast<std::int32_t>(x)));
}

// (Ordered gives back the bits it was given: the sign it keeps says what
// it flipped.)
float ValueOf(std::uint32_t key) {
  return std::bit_cast<float>(Ordered(OrderedOfKey(key)));
}

// Keys held in memory, visited as SelectKeys visits them.
struct HeldKeys {
  std::span<const std::uint32_t> keys;
  template <typename Visit>
  void operator()(const Visit& visit) const {
    for (const std::uint32_t key : keys) visit(key);
  }
};

// The smallest and largest key, where the caller knows them.
struct KeyRange {
  std::uint32_t low = 0xFFFFFFFFu;
  std::uint32_t high = 0;
  void Take(std::uint32_t key) {
    low = std::min(low, key);
    high = std::max(high, key);
  }
  void Take(const KeyRange& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};

// The range of the keys of `count` values: the smallest and largest of
// their ordered bits, found on the processor's vectors.
KeyRange RangeOfKeysPlain(const float* values, std::size_t count) {
  if (count == 0) return {};
  std::int32_t low = std::numeric_limits<std::int32_t>::max();
  std::int32_t high = std::numeric_limits<std::int32_t>::min();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t ordered = Ordered(std::bit_cast<std::int32_t>(values[i]));
    low = std::min(low, ordered);
    high = std::max(high, ordered);
  }
  return {KeyOfOrdered(low), KeyOfOrdered(high)};
}

#if defined(MORVA_WIDE_LANES)
MORVA_WIDE_TWIN KeyRange RangeOfKeysWide(const float* values, std::size_t count) {
  return RangeOfKeysPlain(values, count);
}
#endif

KeyRange RangeOfKeys(const float* values, std::size_t count) {
#if defined(MORVA_WIDE_LANES)
  if (lanes::WideLanes()) return RangeOfKeysWide(values, count);
#endif
  return RangeOfKeysPlain(values, count);
}

// Intervals of keys, each from low to high, as the signed numbers that
// Ordered gives (OrderedOfKey of the keys).
struct KeyIntervals {
  static constexpr std::size_t kMost = 8;
  std::int32_t low[kMost];
  std::int32_t high[kMost];
  std::size_t count = 0;
};

// The keys of the `count` values that lie in one of the intervals, to
// out[0] on (room for `count` keys); how many. Eight values are tested at
// a time on the processor's vectors, and only a group with a key inside is
// looked at one by one: few are where the intervals are narrow.
std::size_t KeysWithinPlain(const float* values, std::size_t count, const KeyIntervals& within,
                            std::uint32_t* out) {
  using Group = std::int32_t __attribute__((vector_size(8 * sizeof(std::int32_t))));
  constexpr std::size_t kGroup = sizeof(Group) / sizeof(std::int32_t);
  std::size_t found = 0;
  const auto take = [&](std::int32_t key) {
    bool in = false;
    for (std::size_t j = 0; j < within.count; ++j) {
      in = in || (key >= within.low[j] && key <= within.high[j]);
    }
    if (in) out[found++] = KeyOfOrdered(key);
  };
  std::size_t i = 0;
  for (; i + kGroup <= count; i += kGroup) {
    Group bits;
    std::memcpy(&bits, values + i, sizeof bits);
    // Ordered, eight at a time (written out: a vector passed to or from a
    // function would pass differently in the plain and the wide build).
    const Group key = bits ^ ((bits >> 31) & 0x7FFFFFFF);
    Group hit = {};
    for (std::size_t j = 0; j < within.count; ++j) {
      hit |= (key >= within.low[j]) & (key <= within.high[j]);
    }
    std::uint64_t words[sizeof(Group) / sizeof(std::uint64_t)];
    std::memcpy(words, &hit, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
    for (std::size_t k = 0; k < kGroup; ++k) take(key[k]);
  }
  for (; i < count; ++i) {
    take(Ordered(std::bit_cast<std::int32_t>(values[i])));
  }
  return found;
}

#if defined(MORVA_WIDE_LANES)
MORVA_WIDE_TWIN std::size_t KeysWithinWide(const float* values, std::size_t count,
                                           const KeyIntervals& within, std::uint32_t* out) {
  return KeysWithinPlain(values, count, within, out);
}
#endif

std::size_t KeysWithin(const float* values, std::size_t count, const KeyIntervals& within,
                       std::uint32_t* out) {
#if defined(MORVA_WIDE_LANES)
  if (lanes::WideLanes()) return KeysWithinWide(values, count, within, out);
#endif
  return KeysWithinPlain(values, count, within, out);
}

// Fewer keys than this are simply sorted.
constexpr std::size_t kSortBelow = 2048;

// Buckets over a range of keys: key k goes to bucket (k - low) >> shift.
// About eight keys to a bucket where they spread evenly, and at most 2^12
// buckets, whose 32-bit counts stay in the processor's nearest cache.
struct Buckets {
  std::uint32_t low = 0;
  int shift = 0;
  std::size_t count = 0;
  Buckets() = default;
  Buckets(const KeyRange& range, std::size_t size) : low(range.low) {
    const int bits = std::clamp(static_cast<int>(std::bit_width(size / 8)), 6, 12);
    while (((range.high - low) >> shift) >= (1u << bits)) ++shift;
    count = ((range.high - low) >> shift) + 1;
  }
  std::size_t Of(std::uint32_t key) const { return (key - low) >> shift; }
};

// A bucket that holds wanted ranks, with the keys it holds once gathered.
struct Wanted {
  std::size_t bucket, first, size;  // where its keys start among all
  std::size_t ranks_from, ranks_to;
  std::vector<std::uint32_t> keys;
};

// The buckets that hold the ranks (ascending), from each bucket's count.
std::vector<Wanted> WantedBuckets(std::span<const std::size_t> count,
                                  std::span<const std::size_t> ranks) {
  std::vector<Wanted> wanted;
  std::size_t start = 0;
  std::size_t next = 0;
  for (std::size_t b = 0; b < count.size() && next < ranks.size(); ++b) {
    const std::size_t from = next;
    while (next < ranks.size() && ranks[next] < start + count[b]) ++next;
    if (next > from) wanted.push_back({b, start, count[b], from, next, {}});
    start += count[b];
  }
  return wanted;
}

// The keys of the wanted buckets (at most `high`) as intervals, neighbours
// joined.
KeyIntervals IntervalsOf(const Buckets& buckets, std::uint32_t high,
                         const std::vector<Wanted>& wanted) {
  KeyIntervals out;
  const auto ordered = [](std::uint64_t key) {
    return OrderedOfKey(static_cast<std::uint32_t>(key));
  };
  std::uint64_t from = 0;
  std::uint64_t to = 0;  // the open interval's keys, from..to
  bool open = false;
  for (const Wanted& w : wanted) {
    const std::uint64_t first = buckets.low + (std::uint64_t{w.bucket} << buckets.shift);
    const std::uint64_t last =
        std::min<std::uint64_t>(first + (std::uint64_t{1} << buckets.shift) - 1, high);
    if (open && first == to + 1) {
      to = last;
      continue;
    }
    if (open) {
      out.low[out.count] = ordered(from);
      out.high[out.count++] = ordered(to);
    }
    from = first;
    to = last;
    open = true;
  }
  if (open) {
    out.low[out.count] = ordered(from);
    out.high[out.count++] = ordered(to);
  }
  return out;
}

// Each bucket's slot among the wanted ones, -1 for the others.
std::vector<int> WantedSlots(std::size_t buckets, std::vector<Wanted>& wanted) {
  std::vector<int> slot(buckets, -1);
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    slot[wanted[w].bucket] = static_cast<int>(w);
    wanted[w].keys.reserve(wanted[w].size);
  }
  return slot;
}

template <typename Each>
void SelectKeys(const Each& each, std::size_t size, std::span<const std::size_t> ranks,
                std::span<std::uint32_t> out);

// The keys at the ranks from the gathered keys of the wanted buckets.
void SelectWithin(std::vector<Wanted>& wanted, std::span<const std::size_t> ranks,
                  std::span<std::uint32_t> out) {
  for (Wanted& w : wanted) {
    std::vector<std::size_t> within;
    for (std::size_t i = w.ranks_from; i < w.ranks_to; ++i) within.push_back(ranks[i] - w.first);
    SelectKeys(HeldKeys{w.keys}, w.keys.size(), within,
               out.subspan(w.ranks_from, w.ranks_to - w.ranks_from));
  }
}

// Keys met through `each(visit)`, which calls visit(key) for every one.
// Sorting them would put out[i] at ranks[i] (the ranks ascending, below
// `size`). Found by counting: the keys are counted into buckets over their
// range, and only the keys of the buckets that hold a wanted rank are
// looked at further, the same way, until few enough are left to sort.
template <typename Each>
void SelectKeys(const Each& each, std::size_t size, std::span<const std::size_t> ranks,
                std::span<std::uint32_t> out) {
  if (ranks.empty() || size == 0) return;
  KeyRange range;
  each([&](std::uint32_t key) { range.Take(key); });
  if (size <= kSortBelow) {
    std::vector<std::uint32_t> keys;
    keys.reserve(size);
    each([&](std::uint32_t key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < ranks.size(); ++i) out[i] = keys[ranks[i]];
    return;
  }
  if (range.low == range.high) return std::fill(out.begin(), out.end(), range.low);
  const Buckets buckets(range, size);
  std::vector<std::size_t> count(buckets.count, 0);
  each([&](std::uint32_t key) { ++count[buckets.Of(key)]; });
  std::vector<Wanted> wanted = WantedBuckets(count, ranks);
  const std::vector<int> slot = WantedSlots(buckets.count, wanted);
  each([&](std::uint32_t key) {
    const int w = slot[buckets.Of(key)];
    if (w >= 0) wanted[static_cast<std::size_t>(w)].keys.push_back(key);
  });
  SelectWithin(wanted, ranks, out);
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

// The ranks whose keys a spread of `n` values takes, ascending.
std::vector<std::size_t> SpreadRanks(std::size_t n) {
  const PercentileRanks p1 = RanksOf(n, 0.01);
  const PercentileRanks median = RanksOf(n, 0.5);
  const PercentileRanks p99 = RanksOf(n, 0.99);
  std::vector<std::size_t> ranks = {0,         p1.below,  p1.above, median.below, median.above,
                                    p99.below, p99.above, n - 1};
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

// The spread of `n` values from the keys `found` at SpreadRanks(n).
void SpreadFromKeys(std::size_t n, std::span<const std::size_t> ranks,
                    std::span<const std::uint32_t> found, FigureSpread& out) {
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
  out.p1 = percentile(RanksOf(n, 0.01));
  out.median = percentile(RanksOf(n, 0.5));
  out.p99 = percentile(RanksOf(n, 0.99));
  out.max = at(n - 1);
}

// The spread of one figure over the `n` values that `each` visits.
template <typename Each>
void SpreadOf(const Each& each, std::size_t n, FigureSpread& out) {
  if (n == 0) return;
  const std::vector<std::size_t> ranks = SpreadRanks(n);
  std::vector<std::uint32_t> found(ranks.size());
  SelectKeys(each, n, ranks, found);
  SpreadFromKeys(n, ranks, found, out);
}

// The values of the designs that passed: figure f's values of block b are
// values[f][b*block] on, passed[b] of them, with their keys in ranges[b][f].
struct PassedValues {
  std::size_t block;
  const std::array<float*, kSpreadFigures>& values;
  const std::vector<std::size_t>& passed;
  const std::vector<std::array<KeyRange, kSpreadFigures>>& ranges;

  template <typename Visit>
  void Each(std::size_t f, std::size_t first_block, std::size_t last_block,
            const Visit& visit) const {
    for (std::size_t b = first_block; b < last_block; ++b) {
      const float* first = values[f] + b * block;
      const float* last = first + passed[b];
      for (const float* x = first; x != last; ++x) visit(KeyOf(*x));
    }
  }
  // The keys of figure f's values in blocks first_block to last_block that
  // lie within the intervals, a block's at a time to take(keys).
  template <typename Take>
  void Within(std::size_t f, std::size_t first_block, std::size_t last_block,
              const KeyIntervals& within, const Take& take) const {
    std::vector<std::uint32_t> keys(block);
    for (std::size_t b = first_block; b < last_block; ++b) {
      const std::size_t found = KeysWithin(values[f] + b * block, passed[b], within, keys.data());
      take(std::span<const std::uint32_t>(keys.data(), found));
    }
  }
};

// The spreads of the figures `wanted` over the `n` values of `v`, to
// out[f], on `threads` threads: every thread counts and then gathers the
// keys of any figure in any part of the blocks, as SelectKeys does for one
// figure on one thread.
void SpreadsOfFigures(const PassedValues& v, std::span<const std::size_t> wanted, std::size_t n,
                      int threads, std::array<FigureSpread, kSpreadFigures>& out) {
  if (n == 0) return;
  const std::size_t blocks = v.passed.size();
  const std::vector<std::size_t> ranks = SpreadRanks(n);
  struct Figure {
    std::size_t f;
    KeyRange range;
    Buckets buckets;
    std::vector<std::size_t> count;
    std::vector<Wanted> wanted;
    std::vector<int> slot;
    KeyIntervals within;
    std::vector<std::uint32_t> found;
    ShortLock adding;
  };
  std::vector<Figure> figures(wanted.size());
  std::vector<Figure*> counted;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    Figure& figure = figures[i];
    figure.f = wanted[i];
    figure.found.resize(ranks.size());
    for (const std::array<KeyRange, kSpreadFigures>& block : v.ranges) {
      figure.range.Take(block[figure.f]);
    }
    if (n <= kSortBelow || figure.range.low == figure.range.high) {
      SelectKeys([&](const auto& visit) { v.Each(figure.f, 0, blocks, visit); }, n, ranks,
                 figure.found);
      continue;
    }
    figure.buckets = Buckets(figure.range, n);
    figure.count.assign(figure.buckets.count, 0);
    counted.push_back(&figure);
  }
  // Each figure's blocks in as many parts as there are threads, but no
  // more threads than have 65 536 values to look at each: for fewer, waking
  // a thread costs more than it saves.
  constexpr std::size_t kValuesAThread = std::size_t{1} << 16;
  threads = static_cast<int>(std::clamp<std::size_t>(n * counted.size() / kValuesAThread, 1,
                                                     static_cast<std::size_t>(threads)));
  const std::size_t parts = std::min<std::size_t>(static_cast<std::size_t>(threads), blocks);
  const std::size_t items = counted.size() * parts;
  const auto blocks_of = [&](std::size_t part) {
    return std::pair{part * blocks / parts, (part + 1) * blocks / parts};
  };
  const auto each_item = [&](const auto& work) {
    std::atomic<std::size_t> next = 0;
    OnThreads(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), items)),
              [&](int) {
                for (std::size_t i = next++; i < items; i = next++) {
                  const auto [first, last] = blocks_of(i % parts);
                  work(*counted[i / parts], first, last);
                }
              });
  };
  each_item([&](Figure& figure, std::size_t first, std::size_t last) {
    std::vector<std::uint32_t> count(figure.buckets.count, 0);
    v.Each(figure.f, first, last, [&](std::uint32_t key) { ++count[figure.buckets.Of(key)]; });
    const std::lock_guard lock(figure.adding);
    for (std::size_t b = 0; b < count.size(); ++b) figure.count[b] += count[b];
  });
  for (Figure* figure : counted) {
    figure->wanted = WantedBuckets(figure->count, ranks);
    figure->slot = WantedSlots(figure->buckets.count, figure->wanted);
    figure->within = IntervalsOf(figure->buckets, figure->range.high, figure->wanted);
  }
  each_item([&](Figure& figure, std::size_t first, std::size_t last) {
    std::vector<std::vector<std::uint32_t>> keys(figure.wanted.size());
    v.Within(figure.f, first, last, figure.within, [&](std::span<const std::uint32_t> found) {
      for (const std::uint32_t key : found) {
        keys[static_cast<std::size_t>(figure.slot[figure.buckets.Of(key)])].push_back(key);
      }
    });
    const std::lock_guard lock(figure.adding);
    for (std::size_t w = 0; w < keys.size(); ++w) {
      figure.wanted[w].keys.insert(figure.wanted[w].keys.end(), keys[w].begin(), keys[w].end());
    }
  });
  for (Figure* figure : counted) SelectWithin(figure->wanted, ranks, figure->found);
  for (const Figure& figure : figures) SpreadFromKeys(n, ranks, figure.found, out[figure.f]);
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

SpreadWorkspace::SpreadWorkspace() = default;

SpreadWorkspace::~SpreadWorkspace() {
  std::free(values_);
}

float* SpreadWorkspace::Values(std::size_t count) {
  if (count <= capacity_) return values_;
  std::free(values_);
  values_ = nullptr;
  capacity_ = 0;
  // A large spread's figures in pages of 2 MiB where the system gives
  // them: millions of designs then fault in a few hundred pages, not a
  // hundred thousand. A small one in the ordinary pages it touches.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kLine = 64;
  const bool huge = count * sizeof(float) >= 4 * kHugePage;
  const std::size_t unit = huge ? kHugePage : kLine;
  const std::size_t bytes =
      (std::max<std::size_t>(count, 1) * sizeof(float) + unit - 1) / unit * unit;
  void* memory = std::aligned_alloc(unit, bytes);
  if (memory == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (huge) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  values_ = static_cast<float*>(memory);
  capacity_ = bytes / sizeof(float);
  return values_;
}

SpreadDesigns DrawSpreadDesigns(const DesignRecord& inputs, const Tolerances& tolerances,
                                long long samples, std::uint64_t seed) {
  const auto designs = static_cast<std::size_t>(std::max(samples, 0LL));
  SpreadDesigns out;
  for (std::vector<float>& part : out.parts) part.resize(designs);
  for (std::vector<float>& figure : out.figures) figure.resize(designs);
  out.outcomes.resize(designs);
  std::array<float*, kSpreadFigures> values;
  for (std::size_t f = 0; f < kSpreadFigures; ++f) values[f] = out.figures[f].data();
  DrawStream stream(seed);
  Scratch scratch;
  for (std::size_t first = 0; first < designs; first += kBlock) {
    const std::size_t count = std::min(kBlock, designs - first);
    DrawAndAnalyse(inputs, tolerances, stream, count, FiguresAt(values, first), scratch);
    for (std::size_t p = 0; p < kDrawsPerDesign; ++p) {
      std::copy_n(scratch.parts[p].begin(), count, out.parts[p].begin() + first);
    }
    std::copy_n(scratch.outcomes.begin(), count, out.outcomes.begin() + first);
  }
  return out;
}

ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed, int threads) {
  SpreadSettings settings;
  settings.threads = threads;
  return RunToleranceSpread(inputs, tolerances, samples, seed, settings);
}

ToleranceSpread RunToleranceSpread(const DesignRecord& inputs, const Tolerances& tolerances,
                                   long long samples, std::uint64_t seed,
                                   const SpreadSettings& settings) {
  ToleranceSpread spread;
  spread.samples = samples;
  spread.nominal = inputs;
  DesignFlags nominal_flags;
  spread.nominal_run = RunOldDesign(spread.nominal, nominal_flags);
  const bool detector = KnownDetector(inputs.detector_type);
  std::optional<SpreadJitter> jitter;
  if (settings.noise) jitter = SpreadJitterFor(inputs, spread.nominal, tolerances, *settings.noise);

  const auto designs = static_cast<std::size_t>(std::max(samples, 0LL));
  const auto asked = static_cast<std::size_t>(std::max(settings.threads, 1));
  // Blocks of kBlock designs, or down to an eighth of that where there
  // would be fewer blocks than threads.
  std::size_t block = kBlock;
  while (block > kBlock / 8 && designs < block * asked) block /= 2;
  const std::size_t blocks = (designs + block - 1) / block;
  // A thread takes about as long to start as a block takes to analyse:
  // each thread has two blocks at least, and no more threads start than
  // take the blocks in as many rounds.
  const std::size_t most = std::clamp<std::size_t>(asked, 1, std::max<std::size_t>(blocks / 2, 1));
  const std::size_t rounds = (blocks + most - 1) / std::max<std::size_t>(most, 1);
  const int threads = static_cast<int>(
      std::clamp<std::size_t>((blocks + rounds - 1) / std::max<std::size_t>(rounds, 1), 1, most));
  const auto block_size = [&](std::size_t b) { return std::min(block, designs - b * block); };

  SpreadWorkspace own;
  SpreadWorkspace& workspace = settings.workspace != nullptr ? *settings.workspace : own;
  float* const base = workspace.Values(designs * kSpreadFigures);
  std::array<float*, kSpreadFigures> values;
  for (std::size_t f = 0; f < kSpreadFigures; ++f) values[f] = base + f * designs;
  std::vector<std::size_t> passed(blocks);
  // With noise: the jitter of the designs that passed, as their figures.
  std::vector<float> jitters(jitter ? designs : 0);
  // The range of each figure's keys in each block.
  std::vector<std::array<KeyRange, kSpreadFigures>> ranges(blocks);
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::atomic<std::size_t> designs_done = 0;

  // Analyses block b from the stream at its first draw, and keeps the
  // figures of the designs that passed at the start of the block.
  const auto analyse_block = [&](std::size_t b, DrawStream& stream, Tally& tally,
                                 Scratch& scratch) {
    const std::size_t first = b * block;
    const std::size_t count = block_size(b);
    DrawAndAnalyse(inputs, tolerances, stream, count, FiguresAt(values, first), scratch);
    DesignRecord drawn = inputs;
    std::vector<ClosedLoop> loops(jitter ? count : 0);
    std::vector<double> powers(jitter ? count : 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const int outcome = scratch.outcomes[i];
      if (outcome != kDesignAnalysed) {
        tally.Count(outcome);
        continue;
      }
      if (kept != i) {
        for (float* v : values) v[first + kept] = v[first + i];
      }
      if (jitter) {
        drawn.R1 = scratch.parts[0][i];
        drawn.C1 = scratch.parts[1][i];
        drawn.R2 = scratch.parts[2][i];
        drawn.KV = scratch.parts[3][i];
        drawn.KD = scratch.parts[4][i];
        loops[kept] = DrawnLoop(drawn);
      }
      ++kept;
    }
    if (jitter) {
      // The jitters of the block's designs that passed, their powers side
      // by side.
      RulePowers(jitter->rule, std::span(loops.data(), kept), std::span(powers.data(), kept));
      for (std::size_t k = 0; k < kept; ++k) {
        jitters[first + k] = JitterOfPower(*jitter, powers[k]);
      }
    }
    passed[b] = kept;
    for (std::size_t f = 0; f < kSpreadFigures; ++f) {
      ranges[b][f] = RangeOfKeys(values[f] + first, kept);
    }
    designs_done.fetch_add(count, std::memory_order_relaxed);
  };
  const auto report = [&] {
    if (settings.progress) settings.progress(static_cast<long long>(designs_done.load()));
  };

  if (threads == 1) {
    DrawStream stream(seed);
    ThreadScratch lease;
    Scratch& scratch = *lease;
    for (std::size_t b = 0; b < blocks; ++b) {
      analyse_block(b, stream, tallies[0], scratch);
      report();
    }
  } else {
    // The stream runs on under a lock: the thread that takes the next block
    // copies the stream where the block's draws begin and moves it past
    // them (a refill of the stream costs far less than the analysis of its
    // draws), then draws the block from its copy. A thread waits only for
    // another one's move, and is woken only when it waits.
    DrawStream frontier(seed);
    std::size_t next_block = 0;  // under `taking`
    ShortLock taking;
    OnThreads(threads, [&](int thread) {
      ThreadScratch lease;
      Scratch& scratch = *lease;
      Tally& tally = tallies[static_cast<std::size_t>(thread)];
      DrawStream stream;
      for (;;) {
        std::size_t b = 0;
        {
          const std::lock_guard lock(taking);
          if (next_block == blocks) break;
          b = next_block++;
          stream = frontier;
          frontier.Skip(block_size(b) * kDrawsPerDesign);
        }
        analyse_block(b, stream, tally, scratch);
        if (thread == 0) report();
      }
    });
  }
  for (const Tally& tally : tallies) {
    spread.pull_in_failures += tally.pull_in_failures;
    for (const auto& [code, count] : tally.run_time_errors) spread.run_time_errors[code] += count;
  }
  for (std::size_t count : passed) spread.analysed += static_cast<long long>(count);

  // The order statistics of the values of the designs that passed.
  std::vector<std::size_t> wanted;
  for (std::size_t f = 0; f < kSpreadFigures; ++f) {
    if (!IsComputed(kFigures[f], true, detector)) continue;
    wanted.push_back(f);
    if (spread.nominal_run.figures_computed) {
      spread.figures[f].nominal = FigureValue(spread.nominal, kFigures[f]);
    }
  }
  SpreadsOfFigures(PassedValues{block, values, passed, ranges}, wanted,
                   static_cast<std::size_t>(spread.analysed), threads, spread.figures);
  if (jitter) {
    // The jitters of the designs that passed, one after another.
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      std::copy_n(jitters.begin() + static_cast<std::ptrdiff_t>(b * block), passed[b],
                  jitters.begin() + static_cast<std::ptrdiff_t>(at));
      at += passed[b];
    }
    spread.jitter = SpreadOfValues(std::span<const float>(jitters.data(), at));
    if (spread.nominal_run.figures_computed) {
      spread.jitter->nominal = jitter->nominal.figures.jitter_s;
    }
    spread.nominal_noise = jitter->nominal;
  }
  return spread;
}

}  // namespace morva
