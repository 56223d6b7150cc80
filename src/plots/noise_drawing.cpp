/*
 * Turns the noise of a loop into a picture in three passes. One sample per pixel column is taken
 * first and kept, since the dB scale has to be fitted to the totals before a curve can be placed.
 * The titles, scale, legend and jitter figures are then written as text on the cleared screen, and
 * only after that is the viewport set for the grid, the curves and the bandwidth ticks.
 * NoiseDecadesOf fixes the frequency axis, on which the samples, the decade lines and the ticks
 * all depend.
 */
#include "plots/noise_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "design/program_title.h"
#include "platform/palette.h"
#include "plots/bode_drawing.h"

namespace morva {

namespace {

constexpr int kFrameColour = 7;
constexpr std::uint16_t kGridStyle = 0x1111;
constexpr int kScaleColumn = 72;
constexpr int kLabelRow = 22;
constexpr int kWidth = kBodeRight - kBodeLeft;   // 480
constexpr int kHeight = kBodeBottom - kBodeTop;  // 252

constexpr int kTotalColour = ega::kBrightWhite;
constexpr int kReferenceColour = ega::kLightRed;
constexpr int kVcoColour = ega::kLightGreen;
constexpr int kFloorColour = ega::kYellow;
constexpr int kOtherColour = ega::kLightCyan;
constexpr int kBandwidthColour = ega::kLightMagenta;

void Text(GraphicsScreen& g, int row, int column, int colour, const std::string& text) {
  g.SetColor({Ink{colour}, paper::kBlack});
  g.Locate(row, column);
  g.Print(text);
}

// Text beyond 31 characters is cut off by snprintf, which keeps within the buffer.
std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A tick of 7 pixels, rows y-3 to y+3, in columns x and x+1, as the Bode
// plot marks its frequencies.
void Tick(GraphicsScreen& g, int x, int y, int colour) {
  for (int row = y - 3; row <= y + 3; ++row) {
    g.SetPixel(x, row, colour);
    g.SetPixel(x + 1, row, colour);
  }
}

}  // namespace

// The 1e-9 keeps an edge that lies on a decade from being pushed into the next one by rounding in
// log10. From 100 Hz to 1 MHz gives first 2, last 6 and so 4 decades.
NoiseDecades NoiseDecadesOf(double from_hz, double to_hz) {
  NoiseDecades d;
  d.first = static_cast<int>(std::floor(std::log10(from_hz) + 1e-9));
  const int last = static_cast<int>(std::ceil(std::log10(to_hz) - 1e-9));
  const int wanted = std::max(1, last - d.first);
  // Each count divides the 480 pixels into whole 8-pixel cells: 5 decades are 96 pixels each, 60
  // are 8. A band of 7 decades takes 10, which leaves the right of the plot empty; one wider than
  // 60 keeps 60.
  for (int count : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}) {
    d.count = count;
    if (count >= wanted) break;
  }
  return d;
}

// Both `design` and `noise` of the picture are read unchecked and must be set; only `other` may be
// null.
void DrawNoisePicture(GraphicsScreen& g, const NoisePicture& p) {
  const LoopNoise& noise = *p.noise;
  const NoiseDecades decades = NoiseDecadesOf(noise.from_hz, noise.to_hz);
  const double per_decade = static_cast<double>(kWidth) / decades.count;
  const auto offset_at = [&](int x) {
    return std::pow(10.0, decades.first + (x - kBodeLeft) / per_decade);
  };
  // The inverse of offset_at, rounded to the nearest pixel.
  const auto column_of = [&](double hz) {
    return kBodeLeft + static_cast<int>(std::lround((std::log10(hz) - decades.first) * per_decade));
  };

  // The curves at each column inside the band.
  struct Column {
    int x;
    OutputPoint point;
    std::optional<double> other;
  };
  std::vector<Column> columns;
  const int first = std::max(kBodeLeft, column_of(noise.from_hz));
  const int last = std::min(kBodeRight, column_of(noise.to_hz));
  for (int x = first; x <= last; ++x) {
    // Because column_of rounds, the first or last column can stand for an offset slightly outside
    // the band; the clamp brings it back to the edge.
    const double hz = std::clamp(offset_at(x), noise.from_hz, noise.to_hz);
    Column c{x, OutputPointAt(*p.design, p.sources, hz), std::nullopt};
    if (p.other) c.other = OutputPointAt(*p.other, p.sources, hz).total_dbc;
    columns.push_back(c);
  }

  // The scale: the top a multiple of 10 dB above the highest total, six
  // divisions of the smallest step that reaches down to its lowest.
  double high = -INFINITY;
  double low = INFINITY;
  for (const Column& c : columns) {
    // Without another design the second value repeats the total, so it leaves the range as it is.
    for (double v : {c.point.total_dbc, c.other.value_or(c.point.total_dbc)}) {
      high = std::max(high, v);
      low = std::min(low, v);
    }
  }
  // With no columns `high` is still minus infinity, which could not be converted to an int below.
  if (!std::isfinite(high)) high = low = 0;
  // Highest total -73.2 and lowest -148 give top -70. Steps of 5 and 10 reach only -100 and -130,
  // while 20 reaches -190 and is taken. If even 50 falls short, it stays.
  const int top = static_cast<int>(std::ceil(high / 10.0 - 1e-9)) * 10;
  int step = 50;
  for (int s : {5, 10, 20, 30, 40, 50}) {
    if (top - 6 * s <= low) {
      step = s;
      break;
    }
  }
  // The scale is fitted to the totals alone, so a contribution can lie far below it. The clamp
  // keeps even an infinite level within what an int holds. With top -70 and step 20, -100 dBc lies
  // 30/120 of 252, or 63 pixels, under the top edge.
  const auto row_of = [&](double dbc) {
    const double y = kBodeTop + (top - dbc) / (6.0 * step) * kHeight;
    return static_cast<int>(std::lround(std::clamp(y, -1000.0, 1000.0)));
  };

  g.Clear();
  Text(g, 2, 14, ega::kLightCyan, kProgramTitle);
  Text(g, 2, 50, ega::kLightCyan, "PHASE NOISE PLOT");
  // Three text rows of 14 pixels make 42, one sixth of the plot's height, so each label keeps
  // level with its grid line.
  for (int line = 0; line < 7; ++line) {
    std::string label = Formatted("%5.0f", top - line * step);
    if (line == 0 || line == 6) label += " dBc";
    Text(g, 3 + 3 * line, kScaleColumn, ega::kBrightWhite, label);
  }
  // The legend between the scale's labels, on the rows they leave free.
  const int kLegendRows[] = {10, 11, 13, 14, 16, 17};
  int legend = 0;
  // Takes the next free row at each call, so absent contributions leave no gap. The six rows are
  // just enough for the six possible captions; another one needs another row.
  const auto caption = [&](int colour, const char* text) {
    Text(g, kLegendRows[legend++], 75, colour, text);
  };
  caption(kTotalColour, "TOTAL");
  if (noise.reference.present) caption(kReferenceColour, "REF");
  if (noise.vco.present) caption(kVcoColour, "VCO");
  if (noise.floor.present) caption(kFloorColour, "FLOOR");
  if (p.other) caption(kOtherColour, "GIVEN");
  caption(kBandwidthColour, "BW");

  const JitterFigures& f = noise.figures;
  Text(g, 3, 1, ega::kYellow, "Jitter");
  Text(g, 4, 1, ega::kBrightWhite, JitterText(f.jitter_s));
  Text(g, 6, 1, ega::kYellow, "Phase deg");
  Text(g, 7, 1, ega::kBrightWhite, Formatted("%.4g", f.phase_rms_deg));
  Text(g, 9, 1, ega::kYellow, "Noise dBc");
  Text(g, 10, 1, ega::kBrightWhite, Formatted("%.2f", f.integrated_dbc));
  Text(g, 12, 1, ega::kWhite, "Shares %");
  int share_row = 13;
  // The row advances only for a contribution that is present, which keeps the list closed up.
  const auto share = [&](const NoiseContribution& c, int colour, const char* name) {
    if (!c.present) return;
    Text(g, share_row++, 1, colour, std::string(name) + Formatted("%5.1f", 100.0 * c.share));
  };
  share(noise.reference, kReferenceColour, "REF ");
  share(noise.vco, kVcoColour, "VCO ");
  share(noise.floor, kFloorColour, "FLR ");
  Text(g, 24, 11, ega::kBrown,
       "dBc/Hz at " + Formatted("%.6g", noise.carrier_hz / 1e6) + " MHz against offset; BW " +
           Formatted("%.6g", static_cast<double>(p.design->F3)) + " Hz");

  // The labels of the decade lines, spaced so that they do not meet.
  const int label_every = std::max(1, static_cast<int>(std::ceil(72.0 / per_decade)));
  // The Bode plot's labels reach to the hundreds of GHz.
  constexpr int kHighestLabel = 11;
  for (int k = 0; k <= decades.count && decades.first + k <= kHighestLabel; k += label_every) {
    const int x = kBodeLeft + static_cast<int>(std::lround(k * per_decade));
    Text(g, kLabelRow, x / GraphicsScreen::kCellWidth - 3, ega::kLightCyan,
         DecadeLabel(decades.first + k));
  }

  g.SetViewport(kBodeLeft, kBodeTop, kBodeRight, kBodeBottom, p.background, kFrameColour);
  for (int k = 1; k < decades.count; ++k) {
    const int x = kBodeLeft + static_cast<int>(std::lround(k * per_decade));
    g.Line(x, kBodeTop, x, kBodeBottom, p.grid, kGridStyle);
  }
  // The rows are 42 pixels apart, one scale step each.
  for (int y : {77, 119, 161, 203, 245}) g.Line(kBodeLeft, y, kBodeRight, y, p.grid, kGridStyle);

  // A dotted curve is drawn on two columns of every four.
  const auto curve = [&](auto value, int colour, bool dotted) {
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
      if (dotted && i % 4 >= 2) continue;
      const std::optional<double> a = value(columns[i]);
      const std::optional<double> b = value(columns[i + 1]);
      if (a && b) g.Line(columns[i].x, row_of(*a), columns[i + 1].x, row_of(*b), colour);
    }
    // A band narrower than a pixel gives a single column and no segment, so it is shown as a
    // point.
    if (columns.size() == 1 && value(columns[0])) {
      g.SetPixel(columns[0].x, row_of(*value(columns[0])), colour);
    }
  };
  // Later curves are drawn over earlier ones, so the total comes last and stays visible where a
  // contribution nearly equals it.
  curve([](const Column& c) { return c.point.floor_dbc; }, kFloorColour, false);
  curve([](const Column& c) { return c.point.vco_dbc; }, kVcoColour, false);
  curve([](const Column& c) { return c.point.reference_dbc; }, kReferenceColour, false);
  if (p.other) curve([](const Column& c) { return c.other; }, kOtherColour, true);
  curve([](const Column& c) { return std::optional<double>(c.point.total_dbc); }, kTotalColour,
        false);

  // The loop's bandwidth on the total and on the bottom edge.
  const double bw = p.design->F3;
  // A bandwidth outside the band has no place on the curve and gets no ticks.
  if (bw >= noise.from_hz && bw <= noise.to_hz) {
    const int x = column_of(bw);
    Tick(g, x, row_of(OutputPointAt(*p.design, p.sources, bw).total_dbc), kBandwidthColour);
    // Three rows up, so that the tick's lowest row falls on the bottom edge.
    Tick(g, x, kBodeBottom - 3, kBandwidthColour);
  }
  g.ResetViewport();
}

}  // namespace morva
