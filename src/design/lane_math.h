#pragma once

#include <cstddef>
#include <cstdint>

// Rows of designs analysed side by side (design/analysis.cpp): the vector
// types of a row, and whether this processor runs the row built for its
// 256-bit vectors (AVX2).
namespace morva::lanes {

// Designs in one row.
inline constexpr std::size_t kWidth = 4;

using Row = double __attribute__((vector_size(kWidth * sizeof(double))));
using FloatRow = float __attribute__((vector_size(kWidth * sizeof(float))));
// A comparison's result: -1 in each lane where it holds, 0 elsewhere.
using Bits = std::int64_t __attribute__((vector_size(kWidth * sizeof(std::int64_t))));

// Whether rows run on the processor's 256-bit vectors: where the processor
// has them (AVX2, and fused multiply-adds) and they were built, unless the
// environment variable MORVA_VECTORS is "plain" or ForcePlainLanes(true)
// was called. Either way every value is the same.
bool WideLanes();

// Whether the plain rows are taken whatever the processor has (tests
// compare the two).
void ForcePlainLanes(bool plain);

}  // namespace morva::lanes
