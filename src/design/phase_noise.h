#pragma once

#include <optional>
#include <string>
#include <vector>

// Single-sideband phase-noise profiles and the jitter they integrate to.
// A profile is L(f) in dBc/Hz at rising offsets; between two points it is a
// power law (a straight line in dB against log offset), outside its points
// it is not defined. The jitter follows the single-sideband convention:
// the phase variance is twice the integral of L(f), the jitter the RMS
// phase over 2*PI times the carrier.
namespace morva {

struct NoiseProfile {
  std::vector<double> offset_hz;   // rising, above 0
  std::vector<double> dbc_per_hz;  // L(f) at each offset
};

// What is wrong with a profile built in code: fewer than two points, an
// offset that is not above 0 or not above the one before, a value that is
// not finite; none when it is sound. (The file reader names the line.)
std::optional<std::string> ProfileProblem(const NoiseProfile& profile);

// The first and last offsets of a profile.
double ProfileStart(const NoiseProfile& profile);
double ProfileEnd(const NoiseProfile& profile);

// L(f) in dBc/Hz, and as a density (1/Hz), at an offset inside the profile
// (clamped to it outside).
double ProfileDbcAt(const NoiseProfile& profile, double offset_hz);
double ProfileDensityAt(const NoiseProfile& profile, double offset_hz);

// The single-sideband power of the profile from `from_hz` to `to_hz`, both
// inside the profile and from <= to, each power-law piece integrated in
// closed form (dBc as a ratio, not in dB).
double IntegrateProfile(const NoiseProfile& profile, double from_hz, double to_hz);

// The figures of an integrated single-sideband power at a carrier,
// computed in double and stored to 32 bits.
struct JitterFigures {
  float integrated_dbc = 0;  // 10*log10 of the single-sideband power
  float phase_rms_rad = 0;   // sqrt(2 * power)
  float phase_rms_deg = 0;
  float jitter_s = 0;  // phase_rms_rad / (2*PI*carrier)
};
JitterFigures JitterOf(double ssb_power, double carrier_hz);

// The jitter of a profile over a band: the band as asked, cut to the
// profile where it reaches beyond it (`cut` says so), and its figures.
struct ProfileJitter {
  double from_hz = 0;
  double to_hz = 0;
  bool cut = false;
  double ssb_power = 0;
  JitterFigures figures;
};

// The band must overlap the profile (from < to after the cut); otherwise
// none.
std::optional<ProfileJitter> JitterOfProfile(const NoiseProfile& profile, double carrier_hz,
                                             double from_hz, double to_hz);

// A time in the unit its size calls for (fs, ps, ns, us, ms, s) with four
// significant digits: "68.70 ps"; in seconds with its power of ten beyond
// them: "4.200e-22 s".
std::string JitterText(double seconds);

}  // namespace morva
