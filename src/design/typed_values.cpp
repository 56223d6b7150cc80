/*
 * Converts cycles to radians in double precision, rounding once at the end: 1 gives about 6.2832.
 */
#include "design/typed_values.h"

#include "design/checked_math.h"
#include "design/constants.h"

namespace morva {

float KVFromTyped(float hz_per_v) {
  return checked::Store(static_cast<double>(hz_per_v) * 2.0 * PI);
}

float AngularBandwidth(float bw_hz) {
  return checked::Store(2.0 * PI * bw_hz);
}

}  // namespace morva
