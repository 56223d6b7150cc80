#include "plots/sweep_vectors.h"

#include "design/lane_math.h"

namespace morva::vectors {

// Built for every processor: it decides whether the AVX2 file may run.
bool WideVectors() {
#if defined(__x86_64__) && defined(MORVA_AVX2_SWEEP)
  static const bool wide = __builtin_cpu_supports("avx2");
  // MORVA_VECTORS=plain takes the plain code here too.
  return wide && lanes::WideLanes();
#else
  return false;
#endif
}

}  // namespace morva::vectors
