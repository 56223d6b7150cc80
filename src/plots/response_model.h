#pragma once

#include "design/design_record.h"

// The mathematics behind the Bode plot and the step response: the sweep's
// sample frequencies, the four magnitudes and the filter phase at one
// frequency, the marker test, the two step responses, and the pixel rows the
// screens draw them at. Nothing here draws or changes the record. Every
// value is rounded to 32 bits as it is stored; a logarithm of a magnitude
// that is not positive raises 5, a division by zero (T1 = 0, K = 0) 11.
namespace morva {

inline constexpr int kSweepSamples = 481;
inline constexpr int kSamplesPerDecade = 120;

// f(i) = 10^(D-3+(i-1)/120) Hz for sample i (1..481) of decade exponent D.
float SampleFrequency(int decade_exponent, int sample);
// w = 2*PI*f, rounded to 32 bits.
float AngularFrequency(float hz);

// One sample of the Bode sweep. Magnitudes are linear, the dB values
// 20*log10 of them, PHI in degrees (between -90 and 0).
struct FrequencyResponse {
  float filter = 0;       // |F|, the loop filter
  float open_loop = 0;    // |G|
  float closed_loop = 0;  // |H|, times N when closed-loop scaling is 1
  float error = 0;        // |E|
  float filter_db = 0;
  float open_loop_db = 0;
  float closed_loop_db = 0;
  float error_db = 0;
  float PHI = 0;
};

// The response at angular frequency `w` (rad/s) for the loop in `record`
// (T1, T2, K, KO, N and the loop type, as the analysis left them).
// `closed_loop_scaling` 1 multiplies |H| by N; any other value leaves it.
FrequencyResponse ResponseAt(const DesignRecord& record, float w, float closed_loop_scaling);

// Which of the five marker frequencies fall on a sample (inclusive 1% window).
struct Markers {
  bool fn = false;
  bool f1 = false;
  bool f2 = false;
  bool fx = false;
  bool fr = false;
  bool Any() const { return fn || f1 || f2 || fx || fr; }
};
Markers MarkersAt(const DesignRecord& record, float hz, float w);

// Step responses at time sample i (1..481), t = (i-1)/(48*WN): A after a
// frequency step, B after a phase step, both in degrees (the normalised
// response times DEG).
struct StepSample {
  float A = 0;
  float B = 0;
};
StepSample StepResponseAt(int sample, float DF);

// Pixel rows, rounded to the nearest whole number (halves to even); a row
// more than 2^20 pixels off the screen is given as 2^20 off it.
int MagnitudeRow(float db, int vertical_offset, int magnitude_range);  // Y0 - dB*252/R
int PhaseMarginRow(float PHI);                                         // 35 - PHI*252/180
int FrequencyStepRow(float A);                                         // 202 - A*6283/1740
int PhaseStepRow(float B);                                             // 202 - B*6283/3010

}  // namespace morva
