#include "design/display_units.h"

#include "design/constants.h"

namespace morva {

namespace {
Scaled ByBound(double value, double bound, double small_factor, double large_factor) {
  if (value >= bound) return Scaled{value * large_factor, 1};
  return Scaled{value * small_factor, 0};
}
}  // namespace

Scaled ScaleFrequency(float hz) {
  return ByBound(hz, 100000.0, 1.0, 1e-6);
}

Scaled ScaleResistance(float ohms, bool in_report) {
  return ByBound(ohms, in_report ? 1000000.0 : 100000.0, 1.0, 1e-6);
}

Scaled ScaleCapacitance(float farads) {
  return ByBound(farads, 0.00000001, 1e12, 1e6);
}

Scaled ScaleRatio(float ratio) {
  return ByBound(ratio, 100000.0, 1.0, 1e-6);
}

Scaled ScaleKV(float kv) {
  const double hz_per_v = kv / (2.0 * PI);
  if (kv >= 100000.0f) return Scaled{hz_per_v / 1000000.0, 1};
  return Scaled{hz_per_v, 0};
}

Scaled ScaleTime(float seconds, TimeKind kind) {
  const double s = seconds;
  if (s < 0.001) return Scaled{s * 1000000.0, 0};
  if (kind == TimeKind::T2) return Scaled{s * 1000.0, 1};
  if (s < 1.0) return Scaled{s * 1000.0, 1};
  if (s < 100000.0 || kind == TimeKind::TL) return Scaled{s, 2};
  return Scaled{s / 1000000.0, 3};
}

}  // namespace morva
