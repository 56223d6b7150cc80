#pragma once

#include "design/constants.h"
#include "design/design_record.h"
#include "support/design_fixture.h"

namespace morva::testing {

// The worked example loop: test values, standard components R1 = 15000 ohms,
// C1 = 0.047 uF, R2 = 1000 ohms, active, detector 1, with its figures filled
// in by hand from the analysis.
inline DesignRecord WorkedExample() {
  DesignRecord r = StandardTestComponents(kActiveLoop, 1);
  r.T1 = 7.05e-4f;
  r.T2 = 4.7e-5f;
  r.K = 625177;
  r.WN = 29778.8f;
  r.FN = 4739.44f;
  r.DF = 0.69980f;
  r.F1 = 0.0022575f;
  r.F2 = 3386.28f;
  r.F3 = 9709.66f;
  r.BW = r.F3;
  r.FX = 7310.42f;
  r.noise_bandwidth = 15738.8f;
  r.vco_noise = -27.541f;
  r.FL = 6633.33f;
  r.TL = 3.3581e-5f;
  r.FP = 35708.7f;
  r.TP = 1.3620e-3f;
  r.FT = 14501.0f;
  r.ref_suppression = -37.545f;
  r.noise_n_bw_fr = 15.466f;
  r.phase_margin = 65.146f;
  r.gain_margin_lo = 36.964f;
  r.gain_margin_hi = 29.362f;
  return r;
}

}  // namespace morva::testing
