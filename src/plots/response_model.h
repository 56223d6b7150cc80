#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "design/checked_math.h"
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

// The sample frequencies of one decade exponent: f(i) and w(i) of sample i
// at index i-1, each as SampleFrequency and AngularFrequency give it.
struct SweepFrequencies {
  std::array<float, kSweepSamples> hz;
  std::array<float, kSweepSamples> w;
};
// The table of decade exponent D from -1 to 9, the window the arrow keys
// reach, computed once and kept for the whole run; nullptr for any other D
// (a bandwidth of 10 GHz or more), whose frequencies a sweep computes
// sample by sample.
const SweepFrequencies* KeptSweepFrequencies(int decade_exponent);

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

// What every sample of one sweep shares, taken from the record once a
// drawing: T1, T2, K, KO, the loop type, K/T1 and the closed-loop gain
// (K/T1, times N when closed-loop scaling is 1), and the bounds of the five
// marker windows. A sample computed from them gives the very values, and
// fails at the very step, that the sample computed from the record does.
struct SweepTerms {
  double T1 = 0;
  double T2 = 0;
  double K = 0;
  double KO = 0;
  bool passive = false;
  double K_over_T1 = 0;         // 0 when T1 is 0: each sample then fails with 11
  double closed_loop_gain = 0;  // M*K/T1
  struct Window {
    double low = 0;   // 0.99 times the marker frequency
    double high = 0;  // 1.01 times it
  };
  Window fn, f1, f2, fx, fr;  // fn on angular frequencies, the others in Hz
};
SweepTerms SweepTermsOf(const DesignRecord& record, float closed_loop_scaling);

// The response at angular frequency `w` (rad/s) for the loop in `record`
// (T1, T2, K, KO, N and the loop type, as the analysis left them).
// `closed_loop_scaling` 1 multiplies |H| by N; any other value leaves it.
FrequencyResponse ResponseAt(const DesignRecord& record, float w, float closed_loop_scaling);
FrequencyResponse ResponseAt(const SweepTerms& terms, float w);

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
Markers MarkersAt(const SweepTerms& terms, float hz, float w);

// The responses and markers of all 481 samples of a sweep.
struct SweepResponses {
  std::array<FrequencyResponse, kSweepSamples> response;
  std::array<Markers, kSweepSamples> markers;
};
// Computes every sample of `frequencies` at once, each value as ResponseAt
// and MarkersAt compute it, bit for bit; the samples do not wait on one
// another, which lets the processor overlap them. `wide_vectors` (allowed
// only where vectors::WideVectors() says yes) takes the logarithms and
// arctangents four at a time, each checked to be stored as the library's
// value would be and computed again where that is not certain. Gives false,
// and nothing in `out` to rely on, when any sample would fail a checked
// step: the caller then goes sample by sample, which raises the failure at
// the sample and the step where it happens.
[[nodiscard]] bool ResponsesOfSweep(const SweepTerms& terms, const SweepFrequencies& frequencies,
                                    SweepResponses& out, bool wide_vectors);

// Whether no sample of a sweep over `frequencies` can fail a checked step,
// proved from bounds of each magnitude over the whole window rather than
// sample by sample: |F|, |G| and the lead term are monotone in w, and the
// common denominator is the root of a convex quadratic in w^2, so their
// extremes lie at the ends of the window or at that quadratic's lowest
// point. True only when every magnitude stays positive and storable with a
// wide margin; false says nothing (the sweep may still pass). A caller that
// wants no sample's values may skip such a sweep, which computes nothing
// else.
bool SweepCannotFail(const SweepTerms& terms, const SweepFrequencies& frequencies);

// A row of designs of one loop type and one KO, as the analysis left them:
// T1, T2 and K of design i, and the first and last angular frequency of its
// sweep (w of sample 1 and of sample 481 of its frequencies).
struct SweepRow {
  const float* T1;
  const float* T2;
  const float* K;
  const float* w_low;
  const float* w_high;
};
// cannot_fail[i] = 1 where SweepCannotFail says true for design i of `row`
// with KO and the closed-loop curve unscaled (SweepTermsOf(record, 0)), 0
// where it says false: the very answers, the designs taken side by side in
// the processor's vectors where it has them.
void SweepsCannotFail(std::size_t count, float KO, const SweepRow& row, unsigned char* cannot_fail);

// Step responses at time sample i (1..481), t = (i-1)/(48*WN): A after a
// frequency step, B after a phase step, both in degrees (the normalised
// response times DEG).
struct StepSample {
  float A = 0;
  float B = 0;
};
StepSample StepResponseAt(int sample, float DF);
// The same at any time: x = WN*t time constants.
StepSample StepResponseAtTime(float x, float DF);

namespace detail {
// Rows far off the screen are held at a distance that an int can carry, so
// that a value of any size gives a row that simply is not drawn.
inline int RoundRow(double y) {
  constexpr double kFar = 1 << 20;
  if (std::isnan(y)) return static_cast<int>(-kFar);
  // Adding 1.5*2^52 leaves no fraction bits, so the sum is rounded to the
  // nearest whole number with an exact half going to the even one, as
  // nearbyint rounds in the default mode; taking it away again is exact.
  // Five rows a sample make the library call the dearest part of a row.
  constexpr double kRounder = 6755399441055744.0;
  return static_cast<int>((std::clamp(y, -kFar, kFar) + kRounder) - kRounder);
}
}  // namespace detail

// Pixel rows, rounded to the nearest whole number (halves to even); a row
// more than 2^20 pixels off the screen is given as 2^20 off it. The two
// rows of the Bode plot are inline: a drawing asks for 2405 of them.
inline int MagnitudeRow(float db, int vertical_offset, int magnitude_range) {  // Y0 - dB*252/R
  return detail::RoundRow(vertical_offset -
                          checked::Div(static_cast<double>(db) * 252.0, magnitude_range));
}
inline int PhaseMarginRow(float PHI) {  // 35 - PHI*252/180
  return detail::RoundRow(35.0 - PHI * 252.0 / 180.0);
}
int FrequencyStepRow(float A);  // 202 - A*6283/1740
int PhaseStepRow(float B);      // 202 - B*6283/3010

}  // namespace morva
