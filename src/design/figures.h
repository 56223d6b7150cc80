#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/design_record.h"
#include "design/display_units.h"

// The catalogue of the values a design shows: for each its name, where the
// record holds it, its unit and decimals, when the analysis computes it and
// its labels. The results page, the printed report and the batch outputs
// each keep only their own layout (which value where, under which label)
// and take everything else from here, so that a value reads the same on
// every output.
namespace morva {

// In the order the JSON of a design lists them.
enum class FigureId {
  R1,
  C1,
  R2,
  KV,
  KD,
  KA,
  KO,
  N,
  FR,
  T1,
  T2,
  K,
  WN,
  FN,
  DF,
  F1,
  F2,
  F3,
  FX,
  NoiseBandwidth,
  VcoNoise,
  FL,
  TL,
  FT,
  FP,
  TP,
  RefSuppression,
  NoiseNBWFR,
  PhaseMargin,
  GainMarginLO,
  GainMarginHI,
};

// What a value measures, which chooses its display unit by its size and
// the unit words after it (design/display_units.h).
enum class UnitKind {
  None,              // DF: no unit
  Frequency,         // Hz or MHz
  Time,              // uS, mS, seconds, megaseconds as the value's TimeKind allows
  Resistance,        // ohms or megohms
  Capacitance,       // pF or uF
  Ratio,             // plain or millions
  VcoGain,           // KV: Hz/V or MHz/V
  DetectorGain,      // KD: V/rad
  Decibels,          // as it is
  Degrees,           // as it is
  PerSecond,         // K
  RadiansPerSecond,  // WN
};

// How many decimals a fixed field shows: three, or for the filter's pole
// and zero a fourth while the value is shown in Hz.
enum class Decimals { Three, FourInHz };

// When the analysis computes a value: always (the inputs, the components
// and the loop parameters), with the figures (not after a failed pull-in
// test), or with the detector figures (besides, only for detector types 1
// to 6).
enum class WhenComputed { Always, WithFigures, WithDetectorFigures };

struct FigureInfo {
  FigureId id;
  std::string_view name;  // as the JSON names it; the short label of the tables
  float DesignRecord::*member;
  UnitKind unit;
  WhenComputed computed = WhenComputed::Always;
  // The results page's label without its " = ", 17 characters; empty where
  // the outputs label the value by its name.
  std::string_view label = {};
  // The report's label between its indent and " = ", 18 characters; empty
  // where the report right-aligns the name there.
  std::string_view report_label = {};
  // The results page's other spelling of `label`, for a value of 100000 and
  // above (empty for none).
  std::string_view wide_label = {};
  TimeKind time = TimeKind::T1;  // the time rule of a UnitKind::Time value
  Decimals decimals = Decimals::Three;
  // The report divides the value into MHz in 64 bits, not 32.
  bool report_in_double = false;
};

// Every value, in the order of FigureId.
std::span<const FigureInfo> FigureCatalogue();
const FigureInfo& FigureEntry(FigureId id);
// The entry of a record member, none for a member the catalogue leaves out.
const FigureInfo* FigureOfMember(float DesignRecord::*member);

// The value as the record holds it.
float FigureValue(const DesignRecord& record, FigureId id);
// The value in the unit the user types it in: KV in Hz/V (stored in
// rad/s/V), every other value as held.
float TypedValue(const DesignRecord& record, FigureId id);

// Whether a run computed the value, from whether it computed the figures
// and whether the detector type is one of the six.
bool IsComputed(FigureId id, bool figures_computed, bool known_detector);

// The label a screen or table shows for the value: the results page's
// label (in its wide spelling where the value calls for it) or the name.
std::string_view ScreenLabel(const DesignRecord& record, FigureId id);

// The two fixed fields a value is shown in: "#####.###" with the unit words
// of the results page (also the batch table's), or "######.###" with the
// printed report's unit words and bounds.
enum class FieldWidth { Screen, Report };

// The value in its field and unit, the unit word followed by blanks up to
// `unit_width` characters. A scaled value too large for 32 bits raises
// error 6.
std::string FigureText(const DesignRecord& record, FigureId id, FieldWidth width,
                       std::size_t unit_width = 0);

// The value in the general number format followed by its unit word in that
// format ("S", "1/S", "RAD/S"; none for other kinds).
std::string GeneralFigureText(const DesignRecord& record, FigureId id);

// The unit word of the value in its base unit, without blanks ("HZ",
// "Deg"); empty for a value without a unit.
std::string_view BaseUnitWord(FigureId id);

}  // namespace morva
