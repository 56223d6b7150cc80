#include "plots/draw_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "design/lane_math.h"

namespace morva {
namespace {

// The stream gives the standard library's MT19937-64 outputs for any seed,
// drawn one at a time, in runs and after skips of any length across the
// refills, on the processor's vectors and on the plain refill.
TEST(DrawStream, GivesTheOutputsOfTheStandardMersenneTwister) {
  for (bool plain : {false, true}) {
    lanes::ForcePlainLanes(plain);
    for (std::uint64_t seed : {0ULL, 1ULL, 5489ULL, 123456789ULL, 9223372036854775807ULL}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << (plain ? ", plain" : ", wide"));
      std::mt19937_64 reference(seed);
      DrawStream stream(seed);
      for (int i = 0; i < 700; ++i) ASSERT_EQ(stream.Next(), reference()) << i;
      for (unsigned long long skip : {0ULL, 1ULL, 311ULL, 312ULL, 313ULL, 20480ULL, 100003ULL}) {
        stream.Skip(skip);
        reference.discard(skip);
        std::vector<std::uint64_t> run(1000);
        stream.Fill(run.data(), run.size());
        for (std::size_t i = 0; i < run.size(); ++i) ASSERT_EQ(run[i], reference()) << skip;
      }
      const DrawStream copy = stream;
      DrawStream again = copy;
      EXPECT_EQ(again.Next(), reference());
    }
  }
  lanes::ForcePlainLanes(false);
}

}  // namespace
}  // namespace morva
