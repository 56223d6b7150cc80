#include "plots/draw_stream.h"

#include <algorithm>

#include "design/lane_math.h"

namespace morva {

namespace {

constexpr std::size_t kN = DrawStream::kWords;
constexpr std::size_t kM = 156;
constexpr std::uint64_t kMatrix = 0xB5026F5AA96619E9ULL;
constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000ULL;
constexpr std::uint64_t kLower = 0x7FFFFFFFULL;

// One word of the refill from the word itself, the next one and the one m
// places on.
inline std::uint64_t Twisted(std::uint64_t word, std::uint64_t next, std::uint64_t far) {
  const std::uint64_t y = (word & kUpper) | (next & kLower);
  return far ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

void PlainRefill(std::uint64_t* x) {
  for (std::size_t i = 0; i < kN - kM; ++i) x[i] = Twisted(x[i], x[i + 1], x[i + kM]);
  for (std::size_t i = kN - kM; i < kN - 1; ++i) x[i] = Twisted(x[i], x[i + 1], x[i + kM - kN]);
  x[kN - 1] = Twisted(x[kN - 1], x[0], x[kM - 1]);
}

#if defined(MORVA_WIDE_LANES)
using Words = std::uint64_t __attribute__((vector_size(32)));

// Four words at a time: the words before n - m take the old words m places
// on, the others the new ones n - m places back, which are all made before
// they are read.
__attribute__((target("avx2"), flatten)) void WideRefill(std::uint64_t* x) {
  const auto step = [x](std::size_t i, std::size_t far) {
    Words word, next, away;
    __builtin_memcpy(&word, x + i, sizeof word);
    __builtin_memcpy(&next, x + i + 1, sizeof next);
    __builtin_memcpy(&away, x + far, sizeof away);
    const Words y = (word & kUpper) | (next & kLower);
    const Words odd = -(y & 1);
    const Words out = away ^ (y >> 1) ^ (odd & kMatrix);
    __builtin_memcpy(x + i, &out, sizeof out);
  };
  std::size_t i = 0;
  for (; i < kN - kM; i += 4) step(i, i + kM);
  for (; i + 4 < kN; i += 4) step(i, i + kM - kN);
  for (; i < kN - 1; ++i) x[i] = Twisted(x[i], x[i + 1], x[i + kM - kN]);
  x[kN - 1] = Twisted(x[kN - 1], x[0], x[kM - 1]);
}
#endif

}  // namespace

DrawStream::DrawStream(std::uint64_t seed) {
  words_[0] = seed;
  for (std::size_t i = 1; i < kN; ++i) {
    words_[i] = 6364136223846793005ULL * (words_[i - 1] ^ (words_[i - 1] >> 62)) + i;
  }
}

void DrawStream::Refill() {
#if defined(MORVA_WIDE_LANES)
  if (lanes::WideLanes()) {
    WideRefill(words_.data());
    position_ = 0;
    return;
  }
#endif
  PlainRefill(words_.data());
  position_ = 0;
}

void DrawStream::Fill(std::uint64_t* out, std::size_t count) {
  while (count > 0) {
    if (position_ == kWords) Refill();
    const std::size_t n = std::min(count, kWords - position_);
    const std::uint64_t* from = words_.data() + position_;
    for (std::size_t i = 0; i < n; ++i) out[i] = Tempered(from[i]);
    position_ += n;
    out += n;
    count -= n;
  }
}

void DrawStream::Skip(unsigned long long count) {
  while (count > kWords - position_) {
    count -= kWords - position_;
    Refill();
  }
  position_ += static_cast<std::size_t>(count);
}

}  // namespace morva
