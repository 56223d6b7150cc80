/*
 * Computes the parameters and figures of a loop from its parts, passing the results along in one
 * DesignRecord. AnalyzeComponents starts with LoopTimeConstants and must run before VcoNoise and
 * ComputeFigures, which read the time constants, K and the bandwidth or damping values it stored.
 * The formulas work in double but read back rounded 32-bit results, so moving a Store can change
 * the last digits of what follows.
 */
#include "design/analysis.h"

#include <cmath>

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/warnings.h"

namespace morva {

using checked::Div;
using checked::Log10;
using checked::Sqrt;
using checked::Store;

namespace {

// The damping band inside which the tracking exponent is taken as 0.
constexpr float kDampingLow = 0.9999f;
constexpr float kDampingHigh = 1.00001f;

bool IsDigitalDetector(float detector_type) {
  return detector_type == 5 || detector_type == 6;
}

}  // namespace

void LoopTimeConstants(DesignRecord& r) {
  if (r.loop_type == kPassiveLoop) {
    r.KO = 1;
    // The cast makes the whole expression 64-bit, so it is rounded once, in Store. R1 = 15000, R2
    // = 1000 and C1 = 0.047E-6 give 7.52E-4 s here and 7.05E-4 s for the active loop.
    r.T1 = Store((static_cast<double>(r.R1) + r.R2) * r.C1);
  } else {
    r.T1 = Store(static_cast<double>(r.R1) * r.C1);
  }
  r.T2 = Store(static_cast<double>(r.R2) * r.C1);
  r.K = Store(Div(static_cast<double>(r.KA) * r.KD * r.KV, r.N));
}

void AnalyzeComponents(DesignRecord& r) {
  LoopTimeConstants(r);
  const double t1 = r.T1;
  const double t2 = r.T2;
  const double k = r.K;
  r.F1 = Store(Div(1.0, r.KO * t1 * 2.0 * PI));
  r.F2 = Store(Div(1.0, t2 * 2.0 * PI));
  r.WN = Store(Sqrt(Div(k, t1)));
  r.FN = Store(r.WN / (2.0 * PI));

  float df = 0;
  if (r.loop_type == kPassiveLoop) {
    const float a2 = Store(Div(1.0, t2) - Div(1.0, t1));
    const float kf = Store(Div(k * t2, t1));
    const float kt = Store(Div(1.0, t1) + kf);
    df = Store(0.5 * Sqrt(Div(1.0, k * t1)) * (k * t2 + 1.0));
    r.noise_bandwidth = Store(Div(0.25 * (static_cast<double>(kt) + a2) * kf, kt));
  } else {
    const float a2 = Store(Div(1.0, t2));
    const float kf = Store(Div(k * t2, t1));
    // KT enters only the passive noise bandwidth, but it is formed and
    // stored for both loops, and can overflow here.
    Store(Div(1.0, t1) + kf);
    df = Store(0.5 * t2 * r.WN);
    r.noise_bandwidth = Store(0.25 * (Div(a2, kf) + 1.0) * kf);
  }

  const double d = df;
  const float dw = Store(2.0 * d * d + 1.0);
  // With DF = 1, dw is 3 and w3 is WN * sqrt(3 + sqrt(10)), about 2.48 WN, while FX below comes to
  // about 2.06 FN.
  const float w3 = Store(r.WN * Sqrt(dw + Sqrt(static_cast<double>(dw) * dw + 1.0)));
  r.F3 = Store(w3 / (2.0 * PI));
  r.BW = r.F3;
  r.FX = Store(r.FN * Sqrt(2.0 * d * d + Sqrt(4.0 * d * d * d * d + 1.0)));
  r.WX = Store(2.0 * PI * r.FX);
  r.W3 = w3;
  r.DF = df;
}

void VcoNoise(DesignRecord& r) {
  const double w = Store(0.1 * r.W3);
  const double t1 = r.T1;
  const double a = Div(w * r.K * r.T2, t1);
  const double b = Div(r.K, t1) - w * w;
  r.vco_noise = Store(20.0 * Log10(Div(w * w, Sqrt(a * a + b * b))));
}

float DetectorGain(float detector_type) {
  // KL is a design quantity like the others: held in 32 bits.
  if (detector_type == 1) return 1.0f;
  if (detector_type == 2 || detector_type == 4) return Store(PI / 2.0);
  if (detector_type == 3 || detector_type == 5) return Store(PI);
  if (detector_type == 6) return Store(2.0 * PI);
  return 0.0f;
}

bool KnownDetector(float detector_type) {
  // Works because the six gains are all non-zero, which leaves 0 to mean an unknown type.
  return DetectorGain(detector_type) != 0.0f;
}

float TrackingExponent(float DF) {
  const double d = DF;
  float x = 0;
  if (DF > kDampingHigh) {
    // DF = 1.25 gives x = 1.25 / 0.75 = 1.667 and a result of about 0.90. At DF = 1 the root would
    // be 0 and the division would raise error 11, which the band avoids.
    x = Store(Div(d, Sqrt(d * d - 1.0)));
  } else if (DF < kDampingLow) {
    x = Store(Div(d, Sqrt(1.0 - d * d)));
  } else {
    return 0;
  }
  return Store(x * std::atan(Div(1.0, x)));
}

FiguresResult ComputeFigures(DesignRecord& r, const DesignFlags& flags) {
  // Taken before the pull-in test, so a fault here comes ahead of the warning: DF = 0 makes x
  // zero, and 1 / x raises error 11.
  const float k_df = TrackingExponent(r.DF);
  const double df = r.DF;
  const double wn = r.WN;
  const double k = r.K;

  const double pull_in_drive = 4.0 * df * wn * k;
  const double pull_in_limit = 2.0 * wn * wn;
  // A design from a file skips this test, so with a known detector the same difference can be
  // negative further down, where Sqrt raises error 5 after the gain margins are stored. Equality
  // passes and gives a pull-in range of 0.
  if (flags.loaded_from_file == 0 && pull_in_drive < pull_in_limit) return FiguresResult{true};

  const double t1 = r.T1;
  const double t2 = r.T2;
  const double ko = r.KO;
  const float wr = Store(2.0 * PI * r.FR);
  const float filter = Store(
      Div(ko * Sqrt((wr * t2) * (wr * t2) + 1.0), Sqrt((ko * t1 * wr) * (ko * t1 * wr) + 1.0)));
  const float open_loop = Store(Div(k * filter, wr));
  r.ref_suppression = Store(20.0 * Log10(open_loop));

  const double ratio = Div(static_cast<double>(r.N) * r.FX, r.FR);
  r.noise_n_bw_fr = Store(20.0 * Log10(Sqrt(ratio * ratio + 1.0)));

  const double wx = r.WX;
  if (r.loop_type == kPassiveLoop) {
    r.KO = 1;
    r.phase_margin = Store((std::atan(wx * t2) - std::atan(wx * t1)) * DEG + 90.0);
  } else {
    r.phase_margin = Store(std::atan(wx * t2) * DEG);
  }

  r.gain_margin_lo = r.loop_type == kPassiveLoop ? 0.0f : LowGainMargin(r);
  r.gain_margin_hi = HighGainMargin(r);

  const double kl = DetectorGain(r.detector_type);
  if (kl == 0.0) return FiguresResult{};
  const float wl = Store(kl * 2.0 * df * wn);
  r.TL = Store(Div(1.0, wn));
  const float wp = Store(kl * Sqrt(pull_in_drive - pull_in_limit));
  r.TP = Store(Div(static_cast<double>(wp) * wp, 2.0 * df * wn * wn * wn));
  const float wt = IsDigitalDetector(r.detector_type) ? Store(kl * wn * checked::Exp(k_df))
                                                      : Store(kl * 1.8 * wn * (df + 1.0));
  r.FL = Store(wl / (2.0 * PI));
  r.FP = Store(wp / (2.0 * PI));
  r.FT = Store(wt / (2.0 * PI));
  return FiguresResult{};
}

}  // namespace morva
