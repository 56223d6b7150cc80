/*
 * Keeps one catalogue row for each listed value of a DesignRecord, and reads, labels and formats
 * values from those rows. A FigureId is the row number, so the enumeration and the catalogue must
 * change together. For a fixed field, FigureText sends the value through ScaledValue, which picks
 * a unit index, and takes the matching list from Words; the two must agree on the units of each
 * kind and on screen or report. The catalogue is constant, and nothing here writes to a record.
 */
#include "design/figures.h"

#include <array>

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/number_format.h"

namespace morva {

namespace {

using R = DesignRecord;
using enum FigureId;
using enum UnitKind;
using enum WhenComputed;
namespace words = unit_words;

// One line a value: id, name, member, unit, when computed, the results
// page's label, the report's label, the results page's wide spelling, then
// the time rule, the decimals and the report's 64-bit division where they
// are not the usual ones.
// clang-format off
constexpr std::array<FigureInfo, 31> kCatalogue = {{
    {R1, "R1", &R::R1, Resistance},
    {C1, "C1", &R::C1, Capacitance},
    {R2, "R2", &R::R2, Resistance},
    {KV, "KV", &R::KV, VcoGain, Always, "", "VCO Tuning      KV"},
    {KD, "KD", &R::KD, DetectorGain, Always, "", "Phase Detector  KD"},
    {KA, "KA", &R::KA, Ratio, Always, "Optional Gain  KA", "DC Gain         KA"},
    {KO, "KO", &R::KO, Ratio, Always, "", "O.L. OpAmp Gain KO"},
    {N, "N", &R::N, Ratio, Always, "", "Freq. Division   N"},
    {FR, "FR", &R::FR, Frequency, Always, "", "Ref. Frequency  FR", "", TimeKind::T1, Decimals::Three, true},
    {T1, "T1", &R::T1, Time, Always, "", "", "", TimeKind::T1},
    {T2, "T2", &R::T2, Time, Always, "", "", "", TimeKind::T2},
    {K, "K", &R::K, PerSecond},
    {WN, "WN", &R::WN, RadiansPerSecond},
    {FN, "FN", &R::FN, Frequency, Always, "Natural Freq   FN", "Natural Freq.   FN"},
    {DF, "DF", &R::DF, None, Always, "Damping Factor DF", "Damping Factor  DF"},
    {F1, "F1", &R::F1, Frequency, Always, "", "First Pole      F1", "", TimeKind::T1, Decimals::FourInHz},
    {F2, "F2", &R::F2, Frequency, Always, "", "First Zero      F2", "", TimeKind::T1, Decimals::FourInHz},
    {F3, "F3", &R::F3, Frequency, Always, "3dB Loop       BW", "3dB Loop BW     F3"},
    {FX, "FX", &R::FX, Frequency, Always, "0dB Gain Freq  FX", "0dB Gain Freq   FX"},
    {NoiseBandwidth, "NoiseBandwidth", &R::noise_bandwidth, Frequency, Always, "Noise Bandwidth  ", "Noise Bandwidth   "},
    {VcoNoise, "VcoNoise", &R::vco_noise, Decibels, Always, "Noise VCO        ", "Noise VCO         "},
    {FL, "FL", &R::FL, Frequency, WithDetectorFigures, "Lockin Range   FL", "Lockin Range    FL"},
    {TL, "TL", &R::TL, Time, WithDetectorFigures, "Lockin Time    TL", "Lockin  Time    TL", "", TimeKind::TL},
    {FT, "FT", &R::FT, Frequency, WithDetectorFigures, "Tracking Range FT", "Tracking Range  FT"},
    {FP, "FP", &R::FP, Frequency, WithDetectorFigures, "Pullin Range   FP", "Pullin Range    FP", "Pullin  Range  FP"},
    {TP, "TP", &R::TP, Time, WithDetectorFigures, "Pullin Time    TP", "Pullin Time     TP", "", TimeKind::TP},
    {RefSuppression, "RefSuppression", &R::ref_suppression, Decibels, WithFigures, "Ref. Suppression ", "Ref. Suppression  "},
    {NoiseNBWFR, "NoiseNBWFR", &R::noise_n_bw_fr, Decibels, WithFigures, "Noise (N,BW,FR)  ", "Noise (N,BW,FR)   "},
    {PhaseMargin, "PhaseMargin", &R::phase_margin, Degrees, WithFigures, "Phase Margin @ FX", "Phase Margin  @ FX"},
    {GainMarginLO, "GainMarginLO", &R::gain_margin_lo, Decibels, WithFigures, "Gain Margin    LO", "Gain Margin     LO"},
    {GainMarginHI, "GainMarginHI", &R::gain_margin_hi, Decibels, WithFigures, "Gain Margin    HI", "Gain Margin     HI"},
}};
// clang-format on

constexpr bool InIdOrder() {
  // A row in the wrong place fails the loop, and so does one left out, since the array's last
  // element would then be zero-filled and have id 0. The final test ties the array's length to
  // GainMarginHI.
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    if (static_cast<std::size_t>(kCatalogue[i].id) != i) return false;
  }
  return kCatalogue.back().id == GainMarginHI;
}
static_assert(InIdOrder(), "the catalogue lists every value once, in the order of FigureId");

// The unit words of a unit kind on one of the two fields; the pole and
// zero take one blank less before HZ for their fourth decimal.
const UnitWords& Words(const FigureInfo& f, FieldWidth width) {
  // Static because the function returns a reference, which must stay valid after the call.
  // Elements not listed are empty views, so an index past the first yields no word.
  static constexpr UnitWords kNone = {""};
  static constexpr UnitWords kDecibels = {words::kDecibels};
  static constexpr UnitWords kDegrees = {words::kDegrees};
  static constexpr UnitWords kScreenKD = {words::kVoltsPerRadian};
  static constexpr UnitWords kReportKD = {words::kReportVoltsPerRadian};
  const bool report = width == FieldWidth::Report;
  switch (f.unit) {
    case Frequency:
      return f.decimals == Decimals::FourInHz ? words::kPoleOrZero : words::kFrequency;
    case Time:
      if (f.time == TimeKind::TL) return words::kLockinTime;
      if (f.time == TimeKind::TP)
        return report ? words::kReportPullinTime : words::kResultsPullinTime;
      return words::kFilterTime;
    case Resistance:
      return report ? words::kReportResistance : words::kResultsResistance;
    case Capacitance:
      return words::kCapacitance;
    case Ratio:
      return words::kRatio;
    case VcoGain:
      return words::kKV;
    case DetectorGain:
      return report ? kReportKD : kScreenKD;
    case Decibels:
      return kDecibels;
    case Degrees:
      return kDegrees;
    case None:
    case PerSecond:
    case RadiansPerSecond:
      break;
  }
  return kNone;
}

// The value scaled into the unit its size chooses, as the field shows it.
Scaled ScaledValue(const FigureInfo& f, float value, FieldWidth width) {
  const bool report = width == FieldWidth::Report;
  switch (f.unit) {
    case Frequency:
      // The report's reference frequency in MHz is divided in double
      // precision, which also keeps an infinite FR from overflowing.
      if (report && f.report_in_double && value >= 100000.0f) {
        return Scaled{value / 1000000.0, 1, false};
      }
      return ScaleFrequency(value);
    case Time:
      return ScaleTime(value, f.time);
    case Resistance:
      // The report tests the ohms themselves, so that a NaN goes to the
      // megohm line and fails there as an overflow.
      if (report) {
        if (value < 1000000.0f) return Scaled{value, 0};
        return Scaled{checked::Store(static_cast<double>(value) / 1000000.0f), 1};
      }
      return ScaleResistance(value, false);
    case Capacitance:
      return ScaleCapacitance(value);
    case Ratio:
      return ScaleRatio(value);
    case VcoGain:
      // The report divides once by 2 PI 1000000, which can differ in the
      // last bit from ScaleKV's two divisions.
      if (report) {
        // The bound is tested on the stored rad/s/V, so 100000 becomes about 0.0159 MHz/V. The
        // false flag makes ScaledField format the quotient in 64 bits.
        if (value >= 100000.0f) return Scaled{value / (2.0 * PI * 1000000.0), 1, false};
        return Scaled{value / (2.0 * PI), 0, false};
      }
      return ScaleKV(value);
    case None:
    case DetectorGain:
    case Decibels:
    case Degrees:
    case PerSecond:
    case RadiansPerSecond:
      break;
  }
  // These kinds are not scaled: unit 0 selects the first word, and the value is formatted as a
  // 32-bit one.
  return Scaled{value, 0};
}

}  // namespace

std::span<const FigureInfo> FigureCatalogue() {
  return kCatalogue;
}

const FigureInfo& FigureEntry(FigureId id) {
  // There is no search and no range test. The static_assert on InIdOrder makes the id the row
  // number, so the id must be one of the 31 listed.
  return kCatalogue[static_cast<std::size_t>(id)];
}

const FigureInfo* FigureOfMember(float DesignRecord::*member) {
  // Compares which member is meant, not its value. BW, W3, WX, loop_type and detector_type have no
  // row and give null, so callers must test the result.
  for (const FigureInfo& f : kCatalogue) {
    if (f.member == member) return &f;
  }
  return nullptr;
}

float FigureValue(const DesignRecord& record, FigureId id) {
  return record.*FigureEntry(id).member;
}

float TypedValue(const DesignRecord& record, FigureId id) {
  // KV alone is converted back from its stored unit: 31415927 rad/s/V gives about 5000000 Hz/V.
  // The division is done in double and rounded once.
  if (id == KV) return static_cast<float>(record.KV / (2.0 * PI));
  return FigureValue(record, id);
}

bool IsComputed(FigureId id, bool figures_computed, bool known_detector) {
  // The record cannot tell, because ComputeFigures may return early and leave older values in
  // place, so the caller says how far the analysis got. For a detector type of 7 with the figures
  // computed, PhaseMargin counts as computed and FL does not.
  switch (FigureEntry(id).computed) {
    case Always:
      return true;
    case WithFigures:
      return figures_computed;
    case WithDetectorFigures:
      return figures_computed && known_detector;
  }
  return false;
}

std::string_view ScreenLabel(const DesignRecord& record, FigureId id) {
  const FigureInfo& f = FigureEntry(id);
  // FP is the one row with a wide label, which takes over at 100000 Hz, the bound where
  // ScaleFrequency changes to MHz. Rows without a label, such as R1 or T1, fall back to their
  // name.
  if (!f.wide_label.empty() && FigureValue(record, id) >= 100000.0f) return f.wide_label;
  return f.label.empty() ? f.name : f.label;
}

std::string FigureText(const DesignRecord& record, FigureId id, FieldWidth width,
                       std::size_t unit_width) {
  const FigureInfo& f = FigureEntry(id);
  const Scaled scaled = ScaledValue(f, FigureValue(record, id), width);
  // F1 and F2 get a fourth decimal while they are shown in Hz. Their unit word then has one blank
  // fewer than that of other frequencies, so number and word together keep the usual width; in MHz
  // they use three decimals like the rest.
  const int decimals = f.decimals == Decimals::FourInHz && scaled.unit == 0 ? 4 : 3;
  return ScaledField(scaled, width == FieldWidth::Report ? 6 : 5, decimals, Words(f, width),
                     unit_width);
}

std::string GeneralFigureText(const DesignRecord& record, FigureId id) {
  std::string_view word;
  // The value is not scaled here, so a time of 0.0005 s stays in seconds where FigureText would
  // show 500 uS. Kinds not named below print as a bare number.
  switch (FigureEntry(id).unit) {
    case Time:
      word = words::kSeconds;
      break;
    case PerSecond:
      word = words::kPerSecond;
      break;
    case RadiansPerSecond:
      word = words::kRadiansPerSecond;
      break;
    default:
      break;
  }
  return GeneralNumber(FigureValue(record, id)) + std::string(word);
}

std::string_view BaseUnitWord(FigureId id) {
  std::string_view word = Words(FigureEntry(id), FieldWidth::Screen)[0];
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  return word;
}

}  // namespace morva
