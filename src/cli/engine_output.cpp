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

// Value and unit words of the results screen, in its "#####.###" field.
std::string Field(const Scaled& value, const char* unit, int decimals = 3) {
  return ScaledField(value, 5, decimals) + unit;
}
std::string Field(float value, const char* unit) {
  return Field(Scaled{value, 0}, unit);
}

std::string FrequencyField(float hz) {
  const Scaled s = ScaleFrequency(hz);
  return Field(s, s.unit == 0 ? "  HZ" : " MHZ");
}

std::string PoleField(float hz) {
  const Scaled s = ScaleFrequency(hz);
  return s.unit == 0 ? Field(s, " HZ", 4) : Field(s, " MHZ");
}

std::string TimeField(float seconds, TimeKind kind) {
  static constexpr const char* kTL[] = {" uS", " mS", "  S", "  S"};
  static constexpr const char* kTP[] = {" uS", " mS", " Sec", "MegS"};
  static constexpr const char* kT1[] = {" uS", " mS", "  S", " MegS"};
  const Scaled s = ScaleTime(seconds, kind);
  const char* const* units = kind == TimeKind::TP ? kTP : kind == TimeKind::TL ? kTL : kT1;
  return Field(s, units[s.unit]);
}

std::string ResistanceField(float ohms) {
  const Scaled s = ScaleResistance(ohms, false);
  return Field(s, s.unit == 0 ? " Ohms" : "MOhms");
}

std::string CapacitanceField(float farads) {
  const Scaled s = ScaleCapacitance(farads);
  return Field(s, s.unit == 0 ? " pF" : " uF");
}

std::string RatioField(float ratio) {
  const Scaled s = ScaleRatio(ratio);
  return Field(s, s.unit == 0 ? "" : " M");
}

std::string KVField(float kv) {
  const Scaled s = ScaleKV(kv);
  return Field(s, s.unit == 0 ? "  HZ/V" : " MHZ/V");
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
  return run.figures_computed && DetectorGain(record.detector_type) != 0.0;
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
                        {"K              = ", GeneralNumber(s.K) + "1/S"},
                        {"WN             = ", GeneralNumber(s.WN) + "RAD/S"},
                        {"T1             = ", GeneralNumber(s.T1) + "S"},
                        {"T2             = ", GeneralNumber(s.T2) + "S"},
                        {"Gain Margin LO = ", Field(s.gain_margin_lo, " dB")},
                        {"Gain Margin HI = ", Field(s.gain_margin_hi, " dB")},
                    });
    out << "\n";
  }
  out << "Inputs\n";
  WriteLines(out, {
                      {"R1 = ", ResistanceField(r.R1)},
                      {"C1 = ", CapacitanceField(r.C1)},
                      {"R2 = ", ResistanceField(r.R2)},
                      {"KV = ", KVField(r.KV)},
                      {"KD = ", Field(r.KD, " V/RAD")},
                      {"KA = ", RatioField(r.KA)},
                      {"KO = ", RatioField(r.KO)},
                      {"N  = ", RatioField(r.N)},
                      {"FR = ", FrequencyField(r.FR)},
                  });
  out << "\nFigures\n";
  WriteLines(out, {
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
                      {"Ref. Suppression  = ", Shown(figures, Field(r.ref_suppression, " dB"))},
                      {"Noise (N,BW,FR)   = ", Shown(figures, Field(r.noise_n_bw_fr, " dB"))},
                      {"Noise Bandwidth   = ", FrequencyField(r.noise_bandwidth)},
                      {"Noise VCO         = ", Field(r.vco_noise, " dB")},
                      {"Phase Margin @ FX = ", Shown(figures, Field(r.phase_margin, " Deg"))},
                      {"Gain Margin    LO = ", Shown(figures, Field(r.gain_margin_lo, " dB"))},
                      {"Gain Margin    HI = ", Shown(figures, Field(r.gain_margin_hi, " dB"))},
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
