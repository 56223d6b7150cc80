#include "design/lane_math.h"

// This file alone is built for AVX2, and runs only after WideLanes() said
// yes. It includes no header with inline functions or templates, so that no
// AVX2 copy of a function shared with the rest of the program can stand in
// for the plain one.
#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>
#include <sleef.h>

namespace morva::lanes {

void WideArctangents(const double* x, double* out) {
  for (std::size_t i = 0; i < kWidth; i += 4) {
    _mm256_storeu_pd(out + i, Sleef_atand4_u35avx2(_mm256_loadu_pd(x + i)));
  }
}

void WideLogarithms(const double* x, double* out) {
  for (std::size_t i = 0; i < kWidth; i += 4) {
    _mm256_storeu_pd(out + i, Sleef_logd4_u35avx2(_mm256_loadu_pd(x + i)));
  }
}

void WideExponentials(const double* x, double* out) {
  for (std::size_t i = 0; i < kWidth; i += 4) {
    _mm256_storeu_pd(out + i, Sleef_expd4_u10avx2(_mm256_loadu_pd(x + i)));
  }
}

}  // namespace morva::lanes

#else

namespace morva::lanes {

void WideArctangents(const double*, double*) {}

void WideLogarithms(const double*, double*) {}

void WideExponentials(const double*, double*) {}

}  // namespace morva::lanes

#endif
