#include "plots/bode_drawing.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "design/analysis.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "platform/palette.h"
#include "plots/sweep_vectors.h"

namespace morva {

namespace {

constexpr int kFilterColour = ega::kBrightWhite;
constexpr int kClosedLoopColour = ega::kLightBlue;
constexpr int kErrorColour = ega::kLightGreen;
constexpr int kPhaseMarginColour = ega::kYellow;
constexpr int kOpenLoopColour = ega::kLightRed;

// A tick of 7 pixels, rows y-3 to y+3, in columns x and x+1.
void Tick(GraphicsScreen& g, int x, int y, int colour) {
  for (int row = y - 3; row <= y + 3; ++row) {
    g.SetPixel(x, row, colour);
    g.SetPixel(x + 1, row, colour);
  }
}

}  // namespace

int DecadeExponentOf(float bw_hz) {
  // The digits of the integer part; a bandwidth beyond any integer type still
  // counts its digits.
  double whole = std::floor(std::fabs(static_cast<double>(bw_hz)));
  if (!std::isfinite(whole)) return 1;
  // Below 10^15 every power of ten and every whole value is exact: the
  // digits are the powers the value reaches.
  static constexpr double kPowers[] = {1e1, 1e2, 1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  if (whole < 1e15) {
    int reached = 1;
    for (const double power : kPowers) reached += whole >= power ? 1 : 0;
    return reached;
  }
  int digits = 1;
  while (whole >= 10.0) {
    whole = std::floor(whole / 10.0);
    ++digits;
  }
  return digits;
}

void RunBodeSweep(const DesignRecord& record, int decade_exponent, float closed_loop_scaling,
                  const SweepSample& sample) {
  const SweepTerms terms = SweepTermsOf(record, closed_loop_scaling);
  const SweepFrequencies* kept = KeptSweepFrequencies(decade_exponent);
  // Nobody takes the samples and none can fail: the sweep would change
  // nothing.
  if (!sample && kept && SweepCannotFail(terms, *kept)) return;
  SweepResponses all;
  if (kept && ResponsesOfSweep(terms, *kept, all, vectors::WideVectors())) {
    if (!sample) return;
    for (int i = 1; i <= kSweepSamples; ++i) {
      const std::size_t at = static_cast<std::size_t>(i - 1);
      sample(i, all.response[at], all.markers[at]);
    }
    return;
  }
  // A sample fails, or the window lies beyond the kept tables: sample by
  // sample, so that the samples before a failure are drawn.
  for (int i = 1; i <= kSweepSamples; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const float hz = kept ? kept->hz[at] : SampleFrequency(decade_exponent, i);
    const float w = kept ? kept->w[at] : AngularFrequency(hz);
    const FrequencyResponse response = ResponseAt(terms, w);
    const Markers markers = MarkersAt(terms, hz, w);
    if (sample) sample(i, response, markers);
  }
}

DrawingOutcome RunBodeDrawing(DesignRecord& record, DesignFlags& flags, int decade_exponent,
                              float closed_loop_scaling, const WarningAnswer& answer,
                              const SweepSample& sample) {
  AnalyzeComponents(record);
  if (!PlotMarginsSettled(flags)) {
    if (PlotMarginWarnings(record, flags, answer)) AnalyzeComponents(record);
  }
  flags.plot_margins_tested = true;

  RunBodeSweep(record, decade_exponent, closed_loop_scaling, sample);

  VcoNoise(record);
  if (ComputeFigures(record, flags).pull_in_warning) {
    // Whatever closes the pull-in warning, the change-values screen comes
    // next; the answer is kept as every warning keeps it.
    NoteAnswer(flags, answer(kPullInWarning));
    return DrawingOutcome::PullInWarning;
  }
  return DrawingOutcome::FiguresComputed;
}

void DrawBodeSample(GraphicsScreen& g, int sample, const FrequencyResponse& r, const Markers& m,
                    int vertical_offset, int magnitude_range) {
  const int x = kBodeLeft + (sample - 1);
  const auto row = [&](float db) { return MagnitudeRow(db, vertical_offset, magnitude_range); };
  const int filter = row(r.filter_db);
  const int closed_loop = row(r.closed_loop_db);
  const int error = row(r.error_db);
  const int phase_margin = PhaseMarginRow(r.PHI);
  const int open_loop = row(r.open_loop_db);
  g.SetPixel(x, filter, kFilterColour);
  g.SetPixel(x, closed_loop, kClosedLoopColour);
  g.SetPixel(x, error, kErrorColour);
  g.SetPixel(x, phase_margin, kPhaseMarginColour);
  g.SetPixel(x, open_loop, kOpenLoopColour);
  if (!m.Any()) return;

  struct Marker {
    bool found;
    int colour;
    bool on_phase_margin;
  };
  const std::array<Marker, 5> markers = {{
      {m.fn, ega::kLightMagenta, true},
      {m.f1, ega::kYellow, false},
      {m.f2, ega::kLightGreen, false},
      {m.fx, ega::kLightRed, true},
      {m.fr, ega::kLightCyan, false},
  }};
  for (const Marker& marker : markers) {
    if (!marker.found) continue;
    for (int y : {filter, closed_loop, error, open_loop}) Tick(g, x, y, marker.colour);
    Tick(g, x, kBodeBottom - 3, marker.colour);
    if (marker.on_phase_margin) Tick(g, x, phase_margin, marker.colour);
  }
}

std::string MagnitudeLabel(int line, int vertical_offset, int magnitude_range) {
  // The dB value of the middle line follows the row of 0 dB.
  int middle = 0;
  if (vertical_offset == kBodeBottom) middle = magnitude_range / 2;
  if (vertical_offset == kBodeTop) middle = -magnitude_range / 2;
  const int db = middle + magnitude_range * (3 - line) / 6;
  std::string text = FixedField(db, 4, 0);
  if (line == 0 || line == 6) text += unit_words::kDecibelVolts;
  return text;
}

std::string DecadeLabel(int exponent) {
  // The frequency of the line, then the unit its decade chooses with the
  // blanks that centre the label under the line.
  const UnitWords& units = unit_words::kDecade;
  const double hz = std::pow(10.0, exponent);
  if (exponent <= -1) return ScaledField(Scaled{hz, 0, false}, 0, 4, units);
  const int unit = exponent <= 2 ? 0 : exponent <= 5 ? 1 : exponent <= 8 ? 2 : 3;
  const double value = hz / std::pow(1000.0, unit);
  return ScaledField(Scaled{value, unit, false}, 3, 0, units) + "  ";
}

int PlotColour(float configured) {
  if (!std::isfinite(configured)) return 0;
  const double whole = std::nearbyint(static_cast<double>(configured));
  const double low = std::fmod(whole, 16.0);
  return static_cast<int>(low < 0 ? low + 16.0 : low);
}

}  // namespace morva
