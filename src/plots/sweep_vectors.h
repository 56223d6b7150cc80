#pragma once

#include <cstddef>

// Logarithms and arctangents over whole rows of sweep samples, four at a
// time on a processor with 256-bit vectors (AVX2). Their last bits may differ
// from the library's scalar functions; the sweep checks each value it takes
// from here against that before storing it (see ResponsesOfSweep). The
// functions live in a file of their own, the only one built for such
// processors, and are called only after WideVectors() said yes.
namespace morva::vectors {

// Whether this processor runs the functions below and they are to be used
// (design/lane_math.h, WideLanes); false where they were not built.
bool WideVectors();

// out[i] = ln(x[i]) for i < count, within 3.5 units in the last place.
void Logarithms(const float* x, double* out, std::size_t count);

// out[i] = atan(w[i]*factor), the product formed in double as the scalar
// sweep forms it, within 3.5 units in the last place.
void Arctangents(const float* w, double factor, double* out, std::size_t count);

}  // namespace morva::vectors
