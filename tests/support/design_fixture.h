#pragma once

#include "design/constants.h"
#include "design/design_record.h"
#include "platform/run_error.h"

namespace morva::testing {

// The error code a step fails with, 0 when it does not fail.
inline int ErrorCode(auto&& step) {
  try {
    step();
  } catch (const RunError& failure) {
    return failure.code;
  }
  return 0;
}

// The example design the entry fields offer as test values: BW 10000 Hz,
// DF 0.707, KV 5000000 Hz/V, KD 0.796 V/rad, detector 1, KA 10, KO 100000,
// N 400, FR 500000 Hz.
inline DesignRecord WantedTestLoop(float loop_type) {
  DesignRecord r;
  r.loop_type = loop_type;
  r.detector_type = 1;
  r.BW = 10000;
  r.W3 = static_cast<float>(2.0 * PI * r.BW);
  r.DF = 0.707f;
  r.KV = static_cast<float>(5000000.0f * 2.0 * PI);
  r.KD = 0.796f;
  r.KA = 10;
  r.KO = 100000;
  r.N = 400;
  r.FR = 500000;
  return r;
}

// The same gains with the standard components R1 = 15000, C1 = 0.047 uF,
// R2 = 1000 ohms, as old design entry holds them.
inline DesignRecord StandardTestComponents(float loop_type, float detector_type) {
  DesignRecord r = WantedTestLoop(loop_type);
  r.BW = 0;
  r.W3 = 0;
  r.DF = 0;
  r.detector_type = detector_type;
  r.R1 = 15000;
  r.C1 = 0.047e-6f;
  r.R2 = 1000;
  return r;
}

// A stiff loop as old design entry holds it: the active loop with a
// damping factor of about 100 (R1 730, C1 0.846 uF, R2 3000 ohms, KV
// 28.9 MHz/V, KO 60000, N 363, FR 376970 Hz, the test KD and KA), whose
// proportional path (K*T2/T1, 1.6E7 rad/s) is some 40 000 times as fast as
// its slow mode (about 400 rad/s).
inline DesignRecord StiffTestComponents(float detector_type) {
  DesignRecord r = StandardTestComponents(kActiveLoop, detector_type);
  r.KV = static_cast<float>(2.89e7 * 2.0 * PI);
  r.KO = 60000;
  r.N = 363;
  r.FR = 376970;
  r.R1 = 730;
  r.C1 = 8.46e-7f;
  r.R2 = 3000;
  return r;
}

}  // namespace morva::testing
