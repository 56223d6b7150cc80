/*
 * Builds the CSV text of a plot that has already been drawn. The two tables draw on different
 * sources: the Bode table prints the samples the screen handed over while drawing, whereas the
 * step table computes each sample anew from the design's damping and WN. Lines starting with "#"
 * carry the design, ahead of the row of column names. Both functions only read the program, which
 * must therefore hold an analysed design.
 */
#include "cli/plot_tables.h"

#include "cli/batch_command.h"
#include "cli/engine_output.h"
#include "design/checked_math.h"
#include "design/figures.h"
#include "design/number_format.h"

namespace morva {

namespace {

// The markers found on one sample, in this fixed order and parted by spaces, so that several of
// them still fill one CSV field: "fn f1". A sample without markers gives an empty field.
std::string MarkerWords(const Markers& m) {
  std::string words;
  const std::pair<bool, const char*> found[] = {
      {m.fn, "fn"}, {m.f1, "f1"}, {m.f2, "f2"}, {m.fx, "fx"}, {m.fr, "fr"}};
  for (const auto& [on, name] : found) {
    if (on) words += (words.empty() ? "" : " ") + std::string(name);
  }
  return words;
}

std::string DesignWords(const DesignRecord& r) {
  return std::string(LoopWord(r)) + " loop, detector " + NumberText(r.detector_type);
}

}  // namespace

std::string BodeTable(const Program& program, const std::vector<BodeRow>& rows) {
  const DesignRecord& r = program.record;
  // DrawPlot computes the frequencies of the rows from this same exponent, so the range in the
  // header agrees with the lines below it.
  const int d = program.plot.decade_exponent;
  std::string text = "# MORVA Bode plot, " + DesignWords(r) + ": " + std::to_string(rows.size()) +
                     " samples from " + FloatText(SampleFrequency(d, 1)) + " to " +
                     FloatText(SampleFrequency(d, kSweepSamples)) + " Hz (decade exponent " +
                     std::to_string(d) + ")\n";
  text += "# marker,frequency_hz\n";
  // The plot's markers, each named by its figure in lower case.
  for (const FigureId id : {FigureId::FN, FigureId::F1, FigureId::F2, FigureId::FX, FigureId::FR}) {
    text += "# " + LowerCase(std::string(FigureEntry(id).name)) + "," +
            FloatText(FigureValue(r, id)) + "\n";
  }
  text +=
      "sample,frequency_hz,filter_db,closed_loop_db,error_db,phase_margin_deg,open_loop_db,"
      "markers\n";
  for (const BodeRow& row : rows) {
    const FrequencyResponse& v = row.response;
    // The phase-margin curve: PHI = 0 is a margin of 90 degrees, -90 one of 0.
    const float margin = checked::Store(90.0 + v.PHI);
    text += std::to_string(row.sample) + "," + FloatText(row.hz) + "," + FloatText(v.filter_db) +
            "," + FloatText(v.closed_loop_db) + "," + FloatText(v.error_db) + "," +
            FloatText(margin) + "," + FloatText(v.open_loop_db) + "," + MarkerWords(row.markers) +
            "\n";
  }
  return text;
}

std::string StepTable(const Program& program) {
  const DesignRecord& r = program.record;
  std::string text = "# MORVA step response, " + DesignWords(r) + ": damping " + FloatText(r.DF) +
                     ", WN " + FloatText(r.WN) + " rad/s, TL " + FloatText(r.TL) + " s\n";
  text += "sample,time_s,time_constants,frequency_step_deg,phase_step_deg\n";
  // Samples count from 1 and the first lies at time 0, hence the i - 1 below.
  for (int i = 1; i <= kSweepSamples; ++i) {
    const StepSample s = StepResponseAt(i, r.DF);
    const float x = checked::Store((i - 1) / 48.0);
    // There are 48 samples to one time constant 1/WN. With WN = 1000 rad/s, sample 49 has x =
    // 48/48 = 1 and t = 48/48000 = 0.001 s.
    const float t = checked::Store(checked::Div(i - 1, 48.0 * r.WN));
    text += std::to_string(i) + "," + FloatText(t) + "," + FloatText(x) + "," + FloatText(s.A) +
            "," + FloatText(s.B) + "\n";
  }
  return text;
}

}  // namespace morva
