#include "cli/engine_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "design/warnings.h"

namespace morva {
namespace {

using Json = nlohmann::ordered_json;
using Figure = std::optional<float>;

Figure If(bool computed, float value) {
  return computed ? Figure{value} : std::nullopt;
}

float KVInHzPerV(const DesignRecord& r) {
  return static_cast<float>(r.KV / (2.0 * PI));
}

namespace words = unit_words;

// Value and unit word of the results screen, in its "#####.###" field.
std::string Field(const Scaled& value, const UnitWords& units, int decimals = 3) {
  return ScaledField(value, 5, decimals, units);
}
std::string Field(float value, std::string_view unit) {
  return ScaledField(Scaled{value, 0}, 5, 3) + std::string(unit);
}

std::string FrequencyField(float hz) {
  return Field(ScaleFrequency(hz), words::kFrequency);
}

std::string PoleField(float hz) {
  const Scaled s = ScaleFrequency(hz);
  return Field(s, words::kPoleOrZero, s.unit == 0 ? 4 : 3);
}

std::string TimeField(float seconds, TimeKind kind) {
  const UnitWords& units = kind == TimeKind::TP   ? words::kResultsPullinTime
                           : kind == TimeKind::TL ? words::kLockinTime
                                                  : words::kFilterTime;
  return Field(ScaleTime(seconds, kind), units);
}

std::string ResistanceField(float ohms) {
  return Field(ScaleResistance(ohms, false), words::kResultsResistance);
}

std::string CapacitanceField(float farads) {
  return Field(ScaleCapacitance(farads), words::kCapacitance);
}

std::string RatioField(float ratio) {
  return Field(ScaleRatio(ratio), words::kRatio);
}

std::string KVField(float kv) {
  return Field(ScaleKV(kv), words::kKV);
}

// A figure in the general number format followed by its unit word.
std::string General(float value, std::string_view unit) {
  return GeneralNumber(value) + std::string(unit);
}

struct TableLine {
  std::string_view label;
  std::optional<std::string> value;
};

constexpr const char* kNotComputed = "    (not computed)";

std::optional<std::string> Shown(bool computed, std::string text) {
  return computed ? std::optional<std::string>{std::move(text)} : std::nullopt;
}

void WriteLines(std::ostream& out, const std::vector<TableLine>& lines) {
  for (const TableLine& line : lines) {
    out << line.label << (line.value ? *line.value : kNotComputed) << "\n";
  }
}

void WriteHeading(std::ostream& out, const DesignRecord& r) {
  out << (r.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
      << NumberText(r.detector_type) << "\n\n";
}

void WriteSynthesis(std::ostream& out, const DesignRun& run) {
  if (!run.synthesis) return;
  const SynthesisFigures& s = *run.synthesis;
  out << "Synthesis\n";
  WriteLines(out, {
                      {"K              = ", General(s.K, words::kPerSecond)},
                      {"WN             = ", General(s.WN, words::kRadiansPerSecond)},
                      {"T1             = ", General(s.T1, words::kSeconds)},
                      {"T2             = ", General(s.T2, words::kSeconds)},
                      {"Gain Margin LO = ", Field(s.gain_margin_lo, words::kDecibels)},
                      {"Gain Margin HI = ", Field(s.gain_margin_hi, words::kDecibels)},
                  });
  out << "\n";
}

std::vector<TableLine> ComponentLines(const DesignRecord& r) {
  return {
      {"R1 = ", ResistanceField(r.R1)},
      {"C1 = ", CapacitanceField(r.C1)},
      {"R2 = ", ResistanceField(r.R2)},
  };
}

std::vector<TableLine> GainLines(const DesignRecord& r) {
  return {
      {"KV = ", KVField(r.KV)},    {"KD = ", Field(r.KD, words::kVoltsPerRadian)},
      {"KA = ", RatioField(r.KA)}, {"KO = ", RatioField(r.KO)},
      {"N  = ", RatioField(r.N)},  {"FR = ", FrequencyField(r.FR)},
  };
}

// The figures in the order of the results screen. The rows that a
// comparison gives a change for are named by the JSON names of their figures.
struct FigureLine {
  TableLine line;
  std::string_view changed;  // "" for a row without a change
};

std::vector<FigureLine> FigureLines(const DesignRecord& r, const DesignRun& run) {
  const bool figures = run.figures_computed;
  const bool detector = DetectorFiguresComputed(r, run);
  return {
      {{"Damping Factor DF = ", Field(r.DF, "")}, "DF"},
      {{"Natural Freq   FN = ", FrequencyField(r.FN)}, ""},
      {{"0dB Gain Freq  FX = ", FrequencyField(r.FX)}, ""},
      {{"3dB Loop       BW = ", FrequencyField(r.F3)}, "F3"},
      {{"Lockin Range   FL = ", Shown(detector, FrequencyField(r.FL))}, "FL"},
      {{"Lockin Time    TL = ", Shown(detector, TimeField(r.TL, TimeKind::TL))}, ""},
      {{"Tracking Range FT = ", Shown(detector, FrequencyField(r.FT))}, "FT"},
      {{r.FP >= 100000 ? "Pullin  Range  FP = " : "Pullin Range   FP = ",
        Shown(detector, FrequencyField(r.FP))},
       "FP"},
      {{"Pullin Time    TP = ", Shown(detector, TimeField(r.TP, TimeKind::TP))}, ""},
      {{"Ref. Suppression  = ", Shown(figures, Field(r.ref_suppression, words::kDecibels))}, ""},
      {{"Noise (N,BW,FR)   = ", Shown(figures, Field(r.noise_n_bw_fr, words::kDecibels))}, ""},
      {{"Noise Bandwidth   = ", FrequencyField(r.noise_bandwidth)}, ""},
      {{"Noise VCO         = ", Field(r.vco_noise, words::kDecibels)}, ""},
      {{"Phase Margin @ FX = ", Shown(figures, Field(r.phase_margin, words::kDegrees))},
       "PhaseMargin"},
      {{"Gain Margin    LO = ", Shown(figures, Field(r.gain_margin_lo, words::kDecibels))}, ""},
      {{"Gain Margin    HI = ", Shown(figures, Field(r.gain_margin_hi, words::kDecibels))}, ""},
      {{"F1 = ", PoleField(r.F1)}, ""},
      {{"F2 = ", PoleField(r.F2)}, ""},
      {{"T1 = ", TimeField(r.T1, TimeKind::T1)}, ""},
      {{"T2 = ", TimeField(r.T2, TimeKind::T2)}, ""},
  };
}

void WriteWarnings(std::ostream& out, const DesignRun& run, std::string_view heading) {
  if (run.warnings.empty()) return;
  out << "\n" << heading << "\n";
  for (int code : run.warnings) out << WarningText(code) << "\n";
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string ChangeText(std::optional<float> percent) {
  if (!percent) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f %%", static_cast<double>(*percent));
  return text;
}

// Two columns of values under a heading row, with a third of changes where
// the rows have them.
struct PairedLine {
  std::string label;
  std::string ideal;
  std::string standard;
  std::string change;
};

void WritePairs(std::ostream& out, std::string_view heading, std::string_view standard_heading,
                const std::vector<PairedLine>& lines) {
  std::size_t label = heading.size() + 2;
  std::size_t ideal = 5;  // "Ideal"
  std::size_t standard = standard_heading.size();
  for (const PairedLine& line : lines) {
    label = std::max(label, line.label.size());
    ideal = std::max(ideal, line.ideal.size());
    standard = std::max(standard, line.standard.size());
  }
  const auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) {
    std::string text = Padded(a, label) + Padded(b, ideal) + "   " + Padded(c, standard);
    if (!d.empty()) text += "   " + d;
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
  };
  row(std::string(heading), "Ideal", std::string(standard_heading), "");
  for (const PairedLine& line : lines) row(line.label, line.ideal, line.standard, line.change);
}

Json WarningsJson(const DesignRun& run) {
  Json warnings = Json::array();
  for (int code : run.warnings) warnings.push_back(WarningText(code));
  return warnings;
}

}  // namespace

std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

nlohmann::ordered_json FloatJson(std::optional<float> value) {
  if (!value) return nullptr;
  // A whole number prints without a fraction ("15000", not "15000.0");
  // any other float as the double nearest its shortest text, which prints
  // as that text.
  const double v = *value;
  if (std::fabs(v) < 0x1.0p53 && v == std::floor(v) && !(v == 0 && std::signbit(v))) {
    return static_cast<std::int64_t>(v);
  }
  return std::strtod(FloatText(*value).c_str(), nullptr);
}

bool DetectorFiguresComputed(const DesignRecord& record, const DesignRun& run) {
  return run.figures_computed && DetectorGain(record.detector_type) != 0.0f;
}

std::string_view LoopWord(const DesignRecord& r) {
  return r.loop_type == kPassiveLoop ? "passive" : "active";
}

nlohmann::ordered_json DesignJson(const DesignRecord& r, const DesignRun& run) {
  const bool figures = run.figures_computed;
  const bool detector = DetectorFiguresComputed(r, run);
  Json j;
  j["loop"] = LoopWord(r);
  j["detector"] = FloatJson(r.detector_type);
  const std::pair<const char*, Figure> fields[] = {
      {"R1", r.R1},
      {"C1", r.C1},
      {"R2", r.R2},
      {"KV", KVInHzPerV(r)},
      {"KD", r.KD},
      {"KA", r.KA},
      {"KO", r.KO},
      {"N", r.N},
      {"FR", r.FR},
      {"T1", r.T1},
      {"T2", r.T2},
      {"K", r.K},
      {"WN", r.WN},
      {"FN", r.FN},
      {"DF", r.DF},
      {"F1", r.F1},
      {"F2", r.F2},
      {"F3", r.F3},
      {"FX", r.FX},
      {"NoiseBandwidth", r.noise_bandwidth},
      {"VcoNoise", r.vco_noise},
      {"FL", If(detector, r.FL)},
      {"TL", If(detector, r.TL)},
      {"FT", If(detector, r.FT)},
      {"FP", If(detector, r.FP)},
      {"TP", If(detector, r.TP)},
      {"RefSuppression", If(figures, r.ref_suppression)},
      {"NoiseNBWFR", If(figures, r.noise_n_bw_fr)},
      {"PhaseMargin", If(figures, r.phase_margin)},
      {"GainMarginLO", If(figures, r.gain_margin_lo)},
      {"GainMarginHI", If(figures, r.gain_margin_hi)},
  };
  for (const auto& [name, value] : fields) j[name] = FloatJson(value);
  j["warnings"] = WarningsJson(run);
  if (run.synthesis) {
    const SynthesisFigures& s = *run.synthesis;
    j["synthesis"] = {{"K", FloatJson(s.K)},
                      {"WN", FloatJson(s.WN)},
                      {"T1", FloatJson(s.T1)},
                      {"T2", FloatJson(s.T2)},
                      {"GainMarginLO", FloatJson(s.gain_margin_lo)},
                      {"GainMarginHI", FloatJson(s.gain_margin_hi)}};
  }
  return j;
}

void WriteDesignJson(std::ostream& out, const DesignRecord& r, const DesignRun& run) {
  out << DesignJson(r, run).dump() << "\n";
}

void WriteDesignTable(std::ostream& out, const DesignRecord& r, const DesignRun& run) {
  WriteHeading(out, r);
  WriteSynthesis(out, run);
  out << "Inputs\n";
  std::vector<TableLine> inputs = ComponentLines(r);
  for (TableLine& line : GainLines(r)) inputs.push_back(std::move(line));
  WriteLines(out, inputs);
  out << "\nFigures\n";
  for (const FigureLine& figure : FigureLines(r, run)) WriteLines(out, {figure.line});
  WriteWarnings(out, run, "Warnings");
}

std::vector<FigureChange> StandardChanges(const StandardComparison& c) {
  const bool figures = c.ideal_run.figures_computed && c.standard_run.figures_computed;
  const bool detector = DetectorFiguresComputed(c.ideal, c.ideal_run) &&
                        DetectorFiguresComputed(c.standard, c.standard_run);
  const struct {
    std::string_view name;
    float DesignRecord::*field;
    bool computed;
  } rows[] = {
      {"F3", &DesignRecord::F3, true},
      {"DF", &DesignRecord::DF, true},
      {"PhaseMargin", &DesignRecord::phase_margin, figures},
      {"FL", &DesignRecord::FL, detector},
      {"FP", &DesignRecord::FP, detector},
      {"FT", &DesignRecord::FT, detector},
  };
  std::vector<FigureChange> changes;
  for (const auto& row : rows) {
    const double ideal = c.ideal.*row.field;
    const double standard = c.standard.*row.field;
    FigureChange change{row.name, std::nullopt};
    if (row.computed && ideal != 0.0) {
      change.percent = checked::Store((standard - ideal) / ideal * 100.0);
    }
    changes.push_back(change);
  }
  return changes;
}

void WriteStandardJson(std::ostream& out, const StandardComparison& c) {
  Json j = DesignJson(c.ideal, c.ideal_run);
  Json standard;
  standard["series"] = {{"resistors", c.resistor_series}, {"capacitor", c.capacitor_series}};
  standard.update(DesignJson(c.standard, c.standard_run));
  Json changes;
  for (const FigureChange& change : StandardChanges(c)) {
    changes[std::string(change.name)] = FloatJson(change.percent);
  }
  standard["change_percent"] = changes;
  j["standard"] = standard;
  out << j.dump() << "\n";
}

void WriteStandardTable(std::ostream& out, const StandardComparison& c) {
  WriteHeading(out, c.ideal);
  WriteSynthesis(out, c.ideal_run);
  out << "Inputs\n";
  WriteLines(out, GainLines(c.standard));
  out << "\n";

  const std::string standard_heading =
      "Standard " + std::string(c.resistor_series) + "/" + std::string(c.capacitor_series);
  std::vector<PairedLine> components;
  const std::vector<TableLine> ideal_parts = ComponentLines(c.ideal);
  const std::vector<TableLine> standard_parts = ComponentLines(c.standard);
  for (std::size_t i = 0; i < ideal_parts.size(); ++i) {
    components.push_back(
        {std::string(ideal_parts[i].label), *ideal_parts[i].value, *standard_parts[i].value, ""});
  }
  WritePairs(out, "Components", standard_heading, components);
  out << "\n";

  const std::vector<FigureChange> changes = StandardChanges(c);
  const std::vector<FigureLine> ideal = FigureLines(c.ideal, c.ideal_run);
  const std::vector<FigureLine> standard = FigureLines(c.standard, c.standard_run);
  std::vector<PairedLine> figures;
  for (std::size_t i = 0; i < ideal.size(); ++i) {
    std::string change;
    for (const FigureChange& fc : changes) {
      if (!ideal[i].changed.empty() && fc.name == ideal[i].changed) change = ChangeText(fc.percent);
    }
    figures.push_back({std::string(ideal[i].line.label), ideal[i].line.value.value_or(kNotComputed),
                       standard[i].line.value.value_or(kNotComputed), change});
  }
  WritePairs(out, "Figures", standard_heading, figures);
  WriteWarnings(out, c.ideal_run, "Warnings of the ideal design");
  WriteWarnings(out, c.standard_run, "Warnings of the standard design");
}

}  // namespace morva
