#include "plots/sweep_vectors.h"

// This file alone is built for AVX2, and runs only after WideVectors() said
// yes. It includes no header with inline functions or templates, so that no
// AVX2 copy of a function shared with the rest of the program can stand in
// for the plain one.
#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>
#include <sleef.h>

namespace morva::vectors {

namespace {

// Four floats from `x`, the missing ones of a short tail as 1.
__m256d Load(const float* x, std::size_t left) {
  if (left >= 4) return _mm256_cvtps_pd(_mm_loadu_ps(x));
  float tail[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < left; ++i) tail[i] = x[i];
  return _mm256_cvtps_pd(_mm_loadu_ps(tail));
}

void Store(double* out, __m256d v, std::size_t left) {
  if (left >= 4) {
    _mm256_storeu_pd(out, v);
    return;
  }
  double tail[4];
  _mm256_storeu_pd(tail, v);
  for (std::size_t i = 0; i < left; ++i) out[i] = tail[i];
}

}  // namespace

void Logarithms(const float* x, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; i += 4) {
    Store(out + i, Sleef_logd4_u35avx2(Load(x + i, count - i)), count - i);
  }
}

void Arctangents(const float* w, double factor, double* out, std::size_t count) {
  const __m256d f = _mm256_set1_pd(factor);
  for (std::size_t i = 0; i < count; i += 4) {
    Store(out + i, Sleef_atand4_u35avx2(_mm256_mul_pd(Load(w + i, count - i), f)), count - i);
  }
}

}  // namespace morva::vectors

#else

namespace morva::vectors {

void Logarithms(const float*, double*, std::size_t) {}

void Arctangents(const float*, double, double*, std::size_t) {}

}  // namespace morva::vectors

#endif
