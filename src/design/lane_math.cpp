#include "design/lane_math.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace morva::lanes {

namespace {

// The wide rows call the vector library's AVX2 functions, which also use
// fused multiply-adds: a processor (or a virtual one) may offer AVX2 without
// them.
bool Built() {
#if defined(MORVA_WIDE_LANES)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool PlainAsked() {
  const char* value = std::getenv("MORVA_VECTORS");
  return value != nullptr && std::strcmp(value, "plain") == 0;
}

std::atomic<bool>& Forced() {
  static std::atomic<bool> forced = PlainAsked();
  return forced;
}

}  // namespace

bool WideLanes() {
  static const bool built = Built();
  return built && !Forced().load(std::memory_order_relaxed);
}

void ForcePlainLanes(bool plain) {
  Forced().store(plain || PlainAsked(), std::memory_order_relaxed);
}

}  // namespace morva::lanes
