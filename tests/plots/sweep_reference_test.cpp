// The sweep as a drawing makes it, held against the straightforward
// computation kept here as the reference: each sample's frequency from its
// own power of ten, its response and markers from the record, its pixel
// rows rounded by the library. Every stored value, every pixel row, every
// marker and every failure must be the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"
#include "plots/response_model.h"
#include "plots/sweep_vectors.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using checked::Div;
using checked::Log10;
using checked::Sqrt;
using checked::Store;
using testing::ErrorCode;
using testing::StandardTestComponents;

// ---- The reference: one sample at a time, everything from the record ----

float ReferenceFrequency(int D, int sample) {
  return Store(std::pow(10.0, D - 3 + (sample - 1) / 120.0));
}

float ReferenceAngular(float hz) {
  return Store(2.0 * PI * hz);
}

float ReferenceDecibels(float magnitude) {
  return Store(20.0 * Log10(magnitude));
}

FrequencyResponse ReferenceResponse(const DesignRecord& r, float w_in, float scaling) {
  const double w = w_in;
  const double t1 = r.T1;
  const double t2 = r.T2;
  const double k = r.K;
  const double ko = r.KO;
  FrequencyResponse out;
  const double lead = Sqrt(1.0 + (w * t2) * (w * t2));
  out.filter = Store(Div(ko * lead, Sqrt(1.0 + (w * ko * t1) * (w * ko * t1))));
  out.open_loop = Store(Div(k * out.filter, w));
  const double damping = Div(w * k * t2, t1);
  const double stiffness = Div(k, t1) - w * w;
  const float den = Store(Sqrt(damping * damping + stiffness * stiffness));
  const double scale = scaling == 1 ? static_cast<double>(r.N) : 1.0;
  out.closed_loop = Store(Div(scale * Div(k, t1) * lead, den));
  out.error = Store(Div(w * w, den));
  out.filter_db = ReferenceDecibels(out.filter);
  out.open_loop_db = ReferenceDecibels(out.open_loop);
  out.closed_loop_db = ReferenceDecibels(out.closed_loop);
  out.error_db = ReferenceDecibels(out.error);
  if (r.loop_type == kPassiveLoop) {
    out.PHI = Store((std::atan(w * t2) - std::atan(w * t1)) * DEG);
  } else {
    out.PHI = Store(std::atan(w * t2) * DEG - 90.0);
  }
  return out;
}

bool ReferenceWithin(double value, double centre) {
  return 0.99 * centre <= value && value <= 1.01 * centre;
}

Markers ReferenceMarkers(const DesignRecord& r, float hz, float w) {
  return {ReferenceWithin(w, r.WN), ReferenceWithin(hz, r.F1), ReferenceWithin(hz, r.F2),
          ReferenceWithin(hz, r.FX), ReferenceWithin(hz, r.FR)};
}

int ReferenceRound(double y) {
  constexpr double kFar = 1 << 20;
  if (std::isnan(y)) return static_cast<int>(-kFar);
  return static_cast<int>(std::nearbyint(std::clamp(y, -kFar, kFar)));
}

int ReferenceMagnitudeRow(float db, int Y0, int R) {
  return ReferenceRound(Y0 - Div(static_cast<double>(db) * 252.0, R));
}

int ReferencePhaseMarginRow(float PHI) {
  return ReferenceRound(35.0 - PHI * 252.0 / 180.0);
}

struct Sample {
  FrequencyResponse response;
  Markers markers;
};

// The samples handed on before the sweep ended, and the code it failed
// with (0 when it did not).
struct SweepRun {
  std::vector<Sample> samples;
  int code = 0;
};

SweepRun ReferenceSweep(const DesignRecord& r, int D, float scaling) {
  SweepRun run;
  run.code = ErrorCode([&] {
    for (int i = 1; i <= kSweepSamples; ++i) {
      const float hz = ReferenceFrequency(D, i);
      const float w = ReferenceAngular(hz);
      const FrequencyResponse response = ReferenceResponse(r, w, scaling);
      run.samples.push_back({response, ReferenceMarkers(r, hz, w)});
    }
  });
  return run;
}

SweepRun DrawingSweep(const DesignRecord& r, int D, float scaling) {
  SweepRun run;
  run.code = ErrorCode([&] {
    RunBodeSweep(r, D, scaling, [&](int sample, const FrequencyResponse& f, const Markers& m) {
      EXPECT_EQ(sample, static_cast<int>(run.samples.size()) + 1);
      run.samples.push_back({f, m});
    });
  });
  return run;
}

// ---- The comparison ----

std::string Differences(const Sample& got, const Sample& want) {
  std::string out;
  const auto value = [&](const char* name, float a, float b) {
    if (std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b)) {
      out += std::string(" ") + name + " " + std::to_string(a) + " vs " + std::to_string(b);
    }
  };
  const FrequencyResponse& a = got.response;
  const FrequencyResponse& b = want.response;
  value("|F|", a.filter, b.filter);
  value("|G|", a.open_loop, b.open_loop);
  value("|H|", a.closed_loop, b.closed_loop);
  value("|E|", a.error, b.error);
  value("F dB", a.filter_db, b.filter_db);
  value("G dB", a.open_loop_db, b.open_loop_db);
  value("H dB", a.closed_loop_db, b.closed_loop_db);
  value("E dB", a.error_db, b.error_db);
  value("PHI", a.PHI, b.PHI);
  const Markers& m = got.markers;
  const Markers& n = want.markers;
  if (m.fn != n.fn || m.f1 != n.f1 || m.f2 != n.f2 || m.fx != n.fx || m.fr != n.fr) {
    out += " markers";
  }
  return out;
}

// The first of the five rows (filter, closed loop, error, phase margin,
// open loop) that differs, -1 when none does.
int FirstDifferentRow(const FrequencyResponse& got, const FrequencyResponse& want, int Y0, int R) {
  const int rows[5] = {MagnitudeRow(got.filter_db, Y0, R), MagnitudeRow(got.closed_loop_db, Y0, R),
                       MagnitudeRow(got.error_db, Y0, R), PhaseMarginRow(got.PHI),
                       MagnitudeRow(got.open_loop_db, Y0, R)};
  const int expected[5] = {ReferenceMagnitudeRow(want.filter_db, Y0, R),
                           ReferenceMagnitudeRow(want.closed_loop_db, Y0, R),
                           ReferenceMagnitudeRow(want.error_db, Y0, R),
                           ReferencePhaseMarginRow(want.PHI),
                           ReferenceMagnitudeRow(want.open_loop_db, Y0, R)};
  for (int curve = 0; curve < 5; ++curve) {
    if (rows[curve] != expected[curve]) return curve;
  }
  return -1;
}

struct Components {
  const char* name;
  float R1, C1, R2;
  float N, FR;
};

// The worked example, a slow loop and a fast one with the reference
// frequency inside its higher windows, and a loop whose markers all lie
// within a few decades of each other.
constexpr Components kComponents[] = {
    {"worked example", 15000, 0.047e-6f, 1000, 400, 500000},
    {"slow loop", 2.2e6f, 4.7e-6f, 47000, 50, 500000},
    {"fast loop", 330, 1e-9f, 68, 400, 1e7f},
    {"close markers", 4700, 0.1e-6f, 3300, 10, 20000},
};

TEST(SweepReference, EveryValueRowAndMarkerAsTheStraightforwardSweep) {
  int samples_compared = 0;
  int markers_seen = 0;
  for (const float loop : {kActiveLoop, kPassiveLoop}) {
    for (int detector = 1; detector <= 6; ++detector) {
      for (const Components& c : kComponents) {
        DesignRecord r = StandardTestComponents(loop, static_cast<float>(detector));
        r.R1 = c.R1;
        r.C1 = c.C1;
        r.R2 = c.R2;
        r.N = c.N;
        r.FR = c.FR;
        AnalyzeComponents(r);
        for (int D = -1; D <= 9; ++D) {
          for (const float scaling : {0.0f, 1.0f}) {
            const std::string where = std::string(loop == kActiveLoop ? "active" : "passive") +
                                      ", detector " + std::to_string(detector) + ", " + c.name +
                                      ", D " + std::to_string(D) + ", scaling " +
                                      std::to_string(static_cast<int>(scaling));
            SCOPED_TRACE(where);
            const SweepRun want = ReferenceSweep(r, D, scaling);
            const SweepRun got = DrawingSweep(r, D, scaling);
            ASSERT_EQ(want.code, 0);
            ASSERT_EQ(got.code, 0);
            ASSERT_EQ(got.samples.size(), want.samples.size());
            // Both ways of computing the rows, whichever this processor takes.
            for (const bool wide : {false, vectors::WideVectors()}) {
              SweepResponses all;
              ASSERT_TRUE(
                  ResponsesOfSweep(SweepTermsOf(r, scaling), *KeptSweepFrequencies(D), all, wide));
              for (std::size_t i = 0; i < want.samples.size(); ++i) {
                ASSERT_EQ(Differences({all.response[i], all.markers[i]}, want.samples[i]), "")
                    << "sample " << i + 1 << (wide ? ", wide vectors" : ", one at a time");
              }
            }
            for (std::size_t i = 0; i < want.samples.size(); ++i) {
              const std::string differences = Differences(got.samples[i], want.samples[i]);
              ASSERT_TRUE(differences.empty()) << "sample " << i + 1 << ":" << differences;
              markers_seen += want.samples[i].markers.Any();
              for (int R = 30; R <= 300; R += 30) {
                for (const int Y0 : {35, 161, 287}) {
                  const int curve =
                      FirstDifferentRow(got.samples[i].response, want.samples[i].response, Y0, R);
                  ASSERT_EQ(curve, -1)
                      << "sample " << i + 1 << " curve " << curve << " R " << R << " Y0 " << Y0;
                }
              }
              ++samples_compared;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(samples_compared, 2 * 6 * 4 * 11 * 2 * kSweepSamples);
  EXPECT_GT(markers_seen, 1000) << "the table reaches the markers";
}

// A sweep that fails fails at the same sample with the same code, the
// samples before it handed on as the reference computes them.
TEST(SweepReference, FailuresAtTheSameSampleWithTheSameCode) {
  struct Case {
    const char* name;
    int D;
    void (*change)(DesignRecord&);
    int code;
    bool part_way = false;  // some samples are handed on before the failure
  };
  const Case cases[] = {
      {"T1 = 0", 4, [](DesignRecord& r) { r.T1 = 0; }, err::kDivisionByZero},
      {"K = 0: no decibels of |G|", 4, [](DesignRecord& r) { r.K = 0; }, err::kIllegalFunctionCall},
      {"w^2 beyond 32 bits", 18, nullptr, err::kOverflow, true},
      {"|F| beyond 32 bits part-way through the window", 4,
       [](DesignRecord& r) {
         // |F| is about KO*sqrt(1+(w*T2)^2) while w*KO*T1 stays small; the
         // others stay within range.
         r.KO = 3e38f;
         r.T1 = 1.4e-45f;
         r.T2 = 1e-4f;
         r.K = 7e-9f;
       },
       err::kOverflow, true},
      {"T2 not a number", 4, [](DesignRecord& r) { r.T2 = std::nanf(""); },
       err::kIllegalFunctionCall},
      {"beyond the kept windows, no failure", 12, nullptr, 0},
  };
  for (const float loop : {kActiveLoop, kPassiveLoop}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (loop == kActiveLoop ? ", active" : ", passive"));
      DesignRecord r = StandardTestComponents(loop, 1);
      AnalyzeComponents(r);
      if (c.change) c.change(r);
      const SweepRun want = ReferenceSweep(r, c.D, 0);
      const SweepRun got = DrawingSweep(r, c.D, 0);
      EXPECT_EQ(want.code, c.code);
      EXPECT_EQ(got.code, want.code);
      if (c.part_way) {
        EXPECT_GT(want.samples.size(), 0u);
        EXPECT_LT(want.samples.size(), static_cast<std::size_t>(kSweepSamples));
      }
      ASSERT_EQ(got.samples.size(), want.samples.size());
      for (std::size_t i = 0; i < want.samples.size(); ++i) {
        ASSERT_EQ(Differences(got.samples[i], want.samples[i]), "") << "sample " << i + 1;
      }
    }
  }
}

TEST(SweepReference, KeptFrequenciesAreEachSamplesOwn) {
  for (int D = -1; D <= 9; ++D) {
    const SweepFrequencies* kept = KeptSweepFrequencies(D);
    ASSERT_NE(kept, nullptr) << D;
    for (int i = 1; i <= kSweepSamples; ++i) {
      const float hz = ReferenceFrequency(D, i);
      ASSERT_EQ(kept->hz[static_cast<std::size_t>(i - 1)], hz) << "D " << D << " sample " << i;
      ASSERT_EQ(kept->w[static_cast<std::size_t>(i - 1)], ReferenceAngular(hz));
    }
  }
  EXPECT_EQ(KeptSweepFrequencies(-2), nullptr);
  EXPECT_EQ(KeptSweepFrequencies(10), nullptr);
  EXPECT_EQ(KeptSweepFrequencies(-1), KeptSweepFrequencies(-1)) << "computed once";
}

// Rows rounded without the library: an exact half goes to the even row, as
// the library rounds it (a range of 252 dB makes dB and rows one to one).
TEST(SweepReference, RowsRoundHalvesAsTheLibrary) {
  for (const float db : {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 83.5f, 84.5f, 0.25f, -126.75f}) {
    EXPECT_EQ(MagnitudeRow(db, 161, 252), ReferenceMagnitudeRow(db, 161, 252)) << db;
  }
  for (const float PHI : {-45.0f, -89.99f, 0.0f, 1e30f, -1e30f}) {
    EXPECT_EQ(PhaseMarginRow(PHI), ReferencePhaseMarginRow(PHI)) << PHI;
  }
}

}  // namespace
}  // namespace morva
