#include "cli/engine_output.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "design/analysis.h"
#include "design/constants.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "design/warnings.h"

namespace morva {
namespace {

using Figure = std::optional<float>;

Figure If(bool computed, float value) {
  return computed ? Figure{value} : std::nullopt;
}

float KVInHzPerV(const DesignRecord& r) {
  return static_cast<float>(r.KV / (2.0 * PI));
}

const char* LoopWord(const DesignRecord& r) {
  return r.loop_type == kPassiveLoop ? "passive" : "active";
}

struct JsonField {
  std::string_view name;
  Figure value;
};

void WriteFields(std::ostream& out, const std::vector<JsonField>& fields) {
  for (const JsonField& field : fields) {
    out << ",\"" << field.name << "\":" << (field.value ? FloatText(*field.value) : "null");
  }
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

std::optional<std::string> Shown(bool computed, std::string text) {
  return computed ? std::optional<std::string>{std::move(text)} : std::nullopt;
}

void WriteLines(std::ostream& out, const std::vector<TableLine>& lines) {
  for (const TableLine& line : lines) {
    out << line.label << (line.value ? *line.value : "    (not computed)") << "\n";
  }
}

}  // namespace

std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool DetectorFiguresComputed(const DesignRecord& record, const DesignRun& run) {
  return run.figures_computed && DetectorGain(record.detector_type) != 0.0f;
}

void WriteDesignJson(std::ostream& out, const DesignRecord& r, const DesignRun& run) {
  const bool figures = run.figures_computed;
  const bool detector = DetectorFiguresComputed(r, run);
  out << "{\"loop\":\"" << LoopWord(r) << "\",\"detector\":" << FloatText(r.detector_type);
  WriteFields(out, {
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
                   });
  out << ",\"warnings\":[";
  for (std::size_t i = 0; i < run.warnings.size(); ++i) {
    out << (i ? "," : "") << "\"" << WarningText(run.warnings[i]) << "\"";
  }
  out << "]";
  if (run.synthesis) {
    const SynthesisFigures& s = *run.synthesis;
    out << ",\"synthesis\":{\"K\":" << FloatText(s.K);
    WriteFields(out, {{"WN", s.WN},
                      {"T1", s.T1},
                      {"T2", s.T2},
                      {"GainMarginLO", s.gain_margin_lo},
                      {"GainMarginHI", s.gain_margin_hi}});
    out << "}";
  }
  out << "}\n";
}

void WriteDesignTable(std::ostream& out, const DesignRecord& r, const DesignRun& run) {
  const bool figures = run.figures_computed;
  const bool detector = DetectorFiguresComputed(r, run);
  out << (r.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
      << NumberText(r.detector_type) << "\n\n";
  if (run.synthesis) {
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
  out << "Inputs\n";
  WriteLines(out, {
                      {"R1 = ", ResistanceField(r.R1)},
                      {"C1 = ", CapacitanceField(r.C1)},
                      {"R2 = ", ResistanceField(r.R2)},
                      {"KV = ", KVField(r.KV)},
                      {"KD = ", Field(r.KD, words::kVoltsPerRadian)},
                      {"KA = ", RatioField(r.KA)},
                      {"KO = ", RatioField(r.KO)},
                      {"N  = ", RatioField(r.N)},
                      {"FR = ", FrequencyField(r.FR)},
                  });
  out << "\nFigures\n";
  WriteLines(
      out, {
               {"Damping Factor DF = ", Field(r.DF, "")},
               {"Natural Freq   FN = ", FrequencyField(r.FN)},
               {"0dB Gain Freq  FX = ", FrequencyField(r.FX)},
               {"3dB Loop       BW = ", FrequencyField(r.F3)},
               {"Lockin Range   FL = ", Shown(detector, FrequencyField(r.FL))},
               {"Lockin Time    TL = ", Shown(detector, TimeField(r.TL, TimeKind::TL))},
               {"Tracking Range FT = ", Shown(detector, FrequencyField(r.FT))},
               {r.FP >= 100000 ? "Pullin  Range  FP = " : "Pullin Range   FP = ",
                Shown(detector, FrequencyField(r.FP))},
               {"Pullin Time    TP = ", Shown(detector, TimeField(r.TP, TimeKind::TP))},
               {"Ref. Suppression  = ", Shown(figures, Field(r.ref_suppression, words::kDecibels))},
               {"Noise (N,BW,FR)   = ", Shown(figures, Field(r.noise_n_bw_fr, words::kDecibels))},
               {"Noise Bandwidth   = ", FrequencyField(r.noise_bandwidth)},
               {"Noise VCO         = ", Field(r.vco_noise, words::kDecibels)},
               {"Phase Margin @ FX = ", Shown(figures, Field(r.phase_margin, words::kDegrees))},
               {"Gain Margin    LO = ", Shown(figures, Field(r.gain_margin_lo, words::kDecibels))},
               {"Gain Margin    HI = ", Shown(figures, Field(r.gain_margin_hi, words::kDecibels))},
               {"F1 = ", PoleField(r.F1)},
               {"F2 = ", PoleField(r.F2)},
               {"T1 = ", TimeField(r.T1, TimeKind::T1)},
               {"T2 = ", TimeField(r.T2, TimeKind::T2)},
           });
  if (!run.warnings.empty()) {
    out << "\nWarnings\n";
    for (int code : run.warnings) out << WarningText(code) << "\n";
  }
}

}  // namespace morva
