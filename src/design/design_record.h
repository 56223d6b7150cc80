#pragma once

namespace morva {

// Loop type codes as the record holds them.
inline constexpr float kActiveLoop = 0;   // Type II, op-amp integrator filter
inline constexpr float kPassiveLoop = 1;  // Type I, lag-lead filter

// The one design record: the loop as the user described it, the loop-filter
// components and every figure computed from them. All values are 32-bit, as
// the program always kept them; formulas compute in double and round when
// they store. Base units throughout (Hz, rad/s, s, ohms, farads, dB,
// degrees); KV is held in rad/s/V.
struct DesignRecord {
  // Entered by the user.
  float BW = 0;             // wanted, then actual, 3 dB loop bandwidth (Hz)
  float W3 = 0;             // 2*PI*BW (rad/s)
  float DF = 0;             // wanted, then actual, damping factor
  float KV = 0;             // VCO tuning sensitivity (rad/s/V; typed in Hz/V)
  float KD = 0;             // phase-detector sensitivity (V/rad)
  float KA = 0;             // optional gain after the detector
  float KO = 0;             // op-amp open-loop gain (1 for the passive loop)
  float N = 0;              // frequency division ratio
  float FR = 0;             // reference frequency (Hz)
  float loop_type = 0;      // kActiveLoop or kPassiveLoop
  float detector_type = 0;  // 1..6

  // Loop-filter components.
  float R1 = 0;  // ohms
  float C1 = 0;  // farads
  float R2 = 0;  // ohms

  // Synthesis, then recomputed by the analysis of the components.
  float K = 0;   // loop gain KA*KD*KV/N (1/s)
  float WN = 0;  // natural frequency (rad/s)
  float T1 = 0;  // filter time constants (s)
  float T2 = 0;
  float gain_margin_lo = 0;  // 20*log10(KO*T1) (dB); 0 for the passive loop
  float gain_margin_hi = 0;  // 20*log10(K*T2) (dB)

  // Analysis of the components and figures of merit.
  float FN = 0;               // natural frequency (Hz)
  float F1 = 0;               // first pole of the loop filter (Hz)
  float F2 = 0;               // first zero of the loop filter (Hz)
  float F3 = 0;               // actual 3 dB loop bandwidth (Hz)
  float FX = 0;               // 0 dB gain frequency of the open loop (Hz)
  float WX = 0;               // 2*PI*FX (rad/s)
  float noise_bandwidth = 0;  // Hz
  float vco_noise = 0;        // error response at F3/10 (dB)
  float FL = 0;               // lock-in range (Hz)
  float TL = 0;               // lock-in time (s)
  float FT = 0;               // tracking range (Hz)
  float FP = 0;               // pull-in range (Hz)
  float TP = 0;               // pull-in time (s)
  float ref_suppression = 0;  // open-loop gain at FR (dB)
  float noise_n_bw_fr = 0;    // added noise figure (dB)
  float phase_margin = 0;     // degrees
};

// The two flags that travel with the record.
struct DesignFlags {
  int loaded_from_file = 0;  // 1 while the design came from a file: no warnings
  int last_answer = 0;       // the answer to the last warning shown: 0 Enter, 1 F10
  // The plot has tested the gain margins since the last warning was answered.
  bool plot_margins_tested = false;
};

}  // namespace morva
