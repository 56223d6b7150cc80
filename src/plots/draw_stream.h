#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The tolerance spread's stream of random draws: the 64-bit Mersenne
// Twister (MT19937-64, the standard library's std::mt19937_64) with the same
// outputs for the same seed, whose refill of its 312 words runs on the
// processor's 256-bit vectors where it has them (chosen when the program
// runs, as design/lane_math.h says), so that running through the stream to
// where a block of draws begins costs little.
namespace morva {

class DrawStream {
 public:
  static constexpr std::size_t kWords = 312;

  explicit DrawStream(std::uint64_t seed);
  // A stream to be assigned one.
  DrawStream() = default;

  // The next output, as std::mt19937_64 gives it.
  std::uint64_t Next() {
    if (position_ == kWords) Refill();
    return Tempered(words_[position_++]);
  }

  // The next `count` outputs into `out`.
  void Fill(std::uint64_t* out, std::size_t count);

  // Passes over the next `count` outputs, as std::mt19937_64::discard.
  void Skip(unsigned long long count);

 private:
  static std::uint64_t Tempered(std::uint64_t x) {
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    return x ^ (x >> 43);
  }
  void Refill();

  std::array<std::uint64_t, kWords> words_;
  std::size_t position_ = kWords;
};

}  // namespace morva
