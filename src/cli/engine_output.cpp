/*
 * Writes a finished design as a text table or as one line of JSON, either alone or beside its
 * version with standard component values. Both forms read their values from the record through the
 * figure catalogue and use the run to tell which figures were computed: the table prints a marker
 * for the others, the JSON null. The comparison writers build on the same helpers, pair the two
 * designs line by line and add the percentage changes from StandardChanges. JSON numbers pass
 * through FloatJson, which makes a 32-bit value print with its own short digits instead of the
 * longer ones of its 64-bit copy.
 */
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
#include "design/figures.h"
#include "design/number_format.h"
#include "design/warnings.h"

namespace morva {
namespace {

using Json = nlohmann::ordered_json;
using enum FigureId;

// A value of the batch table in the results page's "#####.###" field.
std::string Field(const DesignRecord& r, FigureId id) {
  return FigureText(r, id, FieldWidth::Screen);
}

// The synthesis's own K, WN, time constants and margins in the places of
// the record that the catalogue reads them from.
DesignRecord SynthesisRecord(const SynthesisFigures& s) {
  // Only these six fields are filled, so the result is fit for looking up these six figures and no
  // others. It exists so that the synthesis can be formatted by the same catalogue functions as a
  // whole design.
  DesignRecord r;
  r.K = s.K;
  r.WN = s.WN;
  r.T1 = s.T1;
  r.T2 = s.T2;
  r.gain_margin_lo = s.gain_margin_lo;
  r.gain_margin_hi = s.gain_margin_hi;
  return r;
}

struct TableLine {
  std::string label;
  // No value means the figure was not computed, and WriteLines then prints kNotComputed in its
  // place.
  std::optional<std::string> value;
};

constexpr const char* kNotComputed = "    (not computed)";

void WriteLines(std::ostream& out, const std::vector<TableLine>& lines) {
  for (const TableLine& line : lines) {
    out << line.label << (line.value ? *line.value : kNotComputed) << "\n";
  }
}

void WriteHeading(std::ostream& out, const DesignRecord& r) {
  // Any loop type other than the passive constant is headed Active, the same rule LoopWord follows
  // for the JSON.
  out << (r.loop_type == kPassiveLoop ? "Passive" : "Active") << " loop, detector "
      << NumberText(r.detector_type) << "\n\n";
}

void WriteSynthesis(std::ostream& out, const DesignRun& run) {
  // A run without a synthesis prints nothing here, not even the heading, so callers need not test
  // for it.
  if (!run.synthesis) return;
  const DesignRecord s = SynthesisRecord(*run.synthesis);
  out << "Synthesis\n";
  WriteLines(out, {
                      {"K              = ", GeneralFigureText(s, K)},
                      {"WN             = ", GeneralFigureText(s, WN)},
                      {"T1             = ", GeneralFigureText(s, T1)},
                      {"T2             = ", GeneralFigureText(s, T2)},
                      {"Gain Margin LO = ", Field(s, GainMarginLO)},
                      {"Gain Margin HI = ", Field(s, GainMarginHI)},
                  });
  out << "\n";
}

// A value under its name: "R1 = ", "N  = ".
TableLine NamedLine(const DesignRecord& r, FigureId id) {
  // One-letter names get a blank so that the equals signs line up with those of two-letter names.
  std::string label(FigureEntry(id).name);
  if (label.size() < 2) label += ' ';
  return {label + " = ", Field(r, id)};
}

// Each line made by NamedLine holds a value. WriteStandardTable relies on this when it takes the
// values of these lines without testing them.
std::vector<TableLine> ComponentLines(const DesignRecord& r) {
  std::vector<TableLine> lines;
  for (FigureId id : {R1, C1, R2}) lines.push_back(NamedLine(r, id));
  return lines;
}

std::vector<TableLine> GainLines(const DesignRecord& r) {
  std::vector<TableLine> lines;
  for (FigureId id : {KV, KD, KA, KO, N, FR}) lines.push_back(NamedLine(r, id));
  return lines;
}

// The figures in the order of the results screen, under its labels.
constexpr FigureId kTableFigures[] = {DF,           FN,
                                      FX,           F3,
                                      FL,           TL,
                                      FT,           FP,
                                      TP,           RefSuppression,
                                      NoiseNBWFR,   NoiseBandwidth,
                                      VcoNoise,     PhaseMargin,
                                      GainMarginLO, GainMarginHI,
                                      F1,           F2,
                                      T1,           T2};

// The id travels with the printed line so that WriteStandardTable can find the change that belongs
// to it; labels are made per record and would be a poor key.
struct FigureLine {
  FigureId id;
  TableLine line;
};

// Whether a figure counts as computed depends on the run and also on the detector being a known
// one. Table, JSON and changes all ask here, so they agree on what is missing.
bool Computed(FigureId id, const DesignRecord& r, const DesignRun& run) {
  return IsComputed(id, run.figures_computed, KnownDetector(r.detector_type));
}

// Every value is formatted, computed or not, so that one too large to scale
// fails the table as it always has.
std::vector<FigureLine> FigureLines(const DesignRecord& r, const DesignRun& run) {
  std::vector<FigureLine> lines;
  for (FigureId id : kTableFigures) {
    std::string value = Field(r, id);
    lines.push_back(
        {id,
         {std::string(ScreenLabel(r, id)) + " = ",
          Computed(id, r, run) ? std::optional<std::string>{std::move(value)} : std::nullopt}});
  }
  return lines;
}

void WriteWarnings(std::ostream& out, const DesignRun& run, std::string_view heading) {
  if (run.warnings.empty()) return;
  out << "\n" << heading << "\n";
  for (int code : run.warnings) out << WarningText(code) << "\n";
}

// Text already at or over the width comes back whole, so a column is never cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The sign is always written: 2.5 gives "+2.50 %". No percentage gives empty text, which
// WritePairs takes to mean that the row has no third column.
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
  // Each column is as wide as its widest entry, its heading included. Under "Components" the label
  // column is at least 10 + 2 = 12 wide, so the heading stays clear of "Ideal" even when the
  // labels are short.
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
    // Padding the last column leaves blanks at the end of rows without a change; they are trimmed
    // so that lines end with their text.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
  };
  row(std::string(heading), "Ideal", std::string(standard_heading), "");
  for (const PairedLine& line : lines) row(line.label, line.ideal, line.standard, line.change);
}

Json WarningsJson(const DesignRun& run) {
  // Starting from an array makes a design without warnings give [] where an untouched Json value
  // would give null.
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

double ShortestDouble(float value) {
  // The digits of FloatText as an integer and a power of ten. An integer
  // below 2^53 is exact in a double and so is a power of ten up to 10^22,
  // so one multiplication or division rounds the text's value correctly, as
  // a reader of the text does; anything else goes through the library's
  // reader.
  if (!std::isfinite(value)) return value;
  // For example, 1.5e-7f is written as "1.5e-07": the loop gathers digits 15 and exponent -1, the
  // written exponent makes that -8, and 15 / 1e8 is the result.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  int exponent = 0;
  bool exact = true;
  bool fraction = false;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p == '.') {
      fraction = true;
      continue;
    }
    // Below 2^49 one more digit keeps the number under 2^53, since ten times 2^49 is about 2^52.3.
    // Once the flag has dropped, `digits` no longer matters, because the text is read by strtod
    // instead.
    if (digits >= (std::uint64_t{1} << 49)) exact = false;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (fraction) --exponent;
  }
  if (p != result.ptr) {
    int written = 0;
    // from_chars accepts a minus sign but no plus, so the plus of "1e+10" is stepped over.
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, result.ptr, written);
    exponent += written;
  }
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!exact || digits >= (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) {
    return std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
  }
  const double whole = static_cast<double>(digits);
  // Negative exponents divide by an exact power instead of multiplying by an inexact one: 1 / 10
  // is rounded once, while 10^-1 would already be rounded before the product was.
  const double magnitude = exponent >= 0 ? whole * kPowers[exponent] : whole / kPowers[-exponent];
  return negative ? -magnitude : magnitude;
}

bool IsWholeJsonNumber(float value) {
  const double v = value;
  // Infinity and NaN fail the first comparison. Negative zero is kept out because an integer would
  // lose its sign, and the bound of 2^53 keeps the cast to a 64-bit integer in FloatJson within
  // range.
  return std::fabs(v) < 0x1.0p53 && v == std::floor(v) && !(v == 0 && std::signbit(v));
}

// Gives as a double the same number that FloatJson would print, for callers that need the value
// and not a JSON node.
double JsonNumber(float value) {
  return IsWholeJsonNumber(value) ? static_cast<double>(value) : ShortestDouble(value);
}

nlohmann::ordered_json FloatJson(std::optional<float> value) {
  if (!value) return nullptr;
  // A whole number prints without a fraction ("15000", not "15000.0");
  // any other float as the double nearest its shortest text, which prints
  // as that text.
  if (IsWholeJsonNumber(*value)) return static_cast<std::int64_t>(*value);
  // An infinity or NaN comes through ShortestDouble unchanged, and the JSON library writes it as
  // null, just like a missing value.
  return ShortestDouble(*value);
}

std::string_view LoopWord(const DesignRecord& r) {
  return r.loop_type == kPassiveLoop ? "passive" : "active";
}

// The ordered JSON type keeps keys as they are inserted, so the order of the statements here is
// the order in the output. The figures follow the catalogue's order, not that of the table.
nlohmann::ordered_json DesignJson(const DesignRecord& r, const DesignRun& run) {
  Json j;
  j["loop"] = LoopWord(r);
  j["detector"] = FloatJson(r.detector_type);
  for (const FigureInfo& f : FigureCatalogue()) {
    // The value is read only when the figure was computed, whereas the table formats it in either
    // case.
    j[std::string(f.name)] = FloatJson(
        Computed(f.id, r, run) ? std::optional<float>{TypedValue(r, f.id)} : std::nullopt);
  }
  j["warnings"] = WarningsJson(run);
  // The "synthesis" key is left out when the run had none; it is not written as null.
  if (run.synthesis) {
    const DesignRecord s = SynthesisRecord(*run.synthesis);
    Json synthesis;
    for (FigureId id : {K, WN, T1, T2, GainMarginLO, GainMarginHI}) {
      synthesis[std::string(FigureEntry(id).name)] = FloatJson(FigureValue(s, id));
    }
    j["synthesis"] = synthesis;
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
  // The components and gains are joined into one block here, while the standard comparison prints
  // them apart because its components need two columns.
  for (TableLine& line : GainLines(r)) inputs.push_back(std::move(line));
  WriteLines(out, inputs);
  out << "\nFigures\n";
  for (const FigureLine& figure : FigureLines(r, run)) WriteLines(out, {figure.line});
  WriteWarnings(out, run, "Warnings");
}

std::vector<FigureChange> StandardChanges(const StandardComparison& c) {
  std::vector<FigureChange> changes;
  for (FigureId id : {F3, DF, PhaseMargin, FL, FP, FT}) {
    const double ideal = FigureValue(c.ideal, id);
    const double standard = FigureValue(c.standard, id);
    FigureChange change{id, std::nullopt};
    // A change needs the figure computed in both designs and an ideal value other than zero, which
    // would be divided by. An ideal 200 against a standard 210 gives 10 / 200 * 100 = 5 percent.
    // Figures that fail the test stay in the list without a percentage, so the JSON still has
    // their keys, as null.
    if (Computed(id, c.ideal, c.ideal_run) && Computed(id, c.standard, c.standard_run) &&
        ideal != 0.0) {
      change.percent = checked::Store((standard - ideal) / ideal * 100.0);
    }
    changes.push_back(change);
  }
  return changes;
}

void WriteStandardJson(std::ostream& out, const StandardComparison& c) {
  // The ideal design fills the top level just as WriteDesignJson writes it, so a reader of the
  // plain output finds the same keys here, with "standard" added at the end.
  Json j = DesignJson(c.ideal, c.ideal_run);
  Json standard;
  standard["series"] = {{"resistors", c.resistor_series}, {"capacitor", c.capacitor_series}};
  // update adds the design's keys after "series" and keeps what is already there; assigning the
  // design to `standard` would drop the series.
  standard.update(DesignJson(c.standard, c.standard_run));
  Json changes;
  for (const FigureChange& change : StandardChanges(c)) {
    changes[std::string(FigureEntry(change.id).name)] = FloatJson(change.percent);
  }
  standard["change_percent"] = changes;
  j["standard"] = standard;
  out << j.dump() << "\n";
}

void WriteStandardTable(std::ostream& out, const StandardComparison& c) {
  WriteHeading(out, c.ideal);
  WriteSynthesis(out, c.ideal_run);
  out << "Inputs\n";
  // The gains appear once, taken from the standard design, and only the components are set side by
  // side.
  WriteLines(out, GainLines(c.standard));
  out << "\n";

  const std::string standard_heading =
      "Standard " + std::string(c.resistor_series) + "/" + std::string(c.capacitor_series);
  std::vector<PairedLine> components;
  const std::vector<TableLine> ideal_parts = ComponentLines(c.ideal);
  const std::vector<TableLine> standard_parts = ComponentLines(c.standard);
  // One index serves both lists because ComponentLines gives R1, C1 and R2 in that order for any
  // record.
  for (std::size_t i = 0; i < ideal_parts.size(); ++i) {
    components.push_back(
        {ideal_parts[i].label, *ideal_parts[i].value, *standard_parts[i].value, ""});
  }
  WritePairs(out, "Components", standard_heading, components);
  out << "\n";

  const std::vector<FigureChange> changes = StandardChanges(c);
  const std::vector<FigureLine> ideal = FigureLines(c.ideal, c.ideal_run);
  const std::vector<FigureLine> standard = FigureLines(c.standard, c.standard_run);
  std::vector<PairedLine> figures;
  // Both lists come from kTableFigures, with a line even for a figure that was not computed, so
  // equal indexes mean the same figure. A filter added to FigureLines would break this pairing.
  for (std::size_t i = 0; i < ideal.size(); ++i) {
    std::string change;
    // Only the six figures of StandardChanges can match; the other rows keep an empty change and
    // end after the standard column.
    for (const FigureChange& fc : changes) {
      if (fc.id == ideal[i].id) change = ChangeText(fc.percent);
    }
    figures.push_back({ideal[i].line.label, ideal[i].line.value.value_or(kNotComputed),
                       standard[i].line.value.value_or(kNotComputed), change});
  }
  WritePairs(out, "Figures", standard_heading, figures);
  // The two designs can warn about different things, so each has its own heading, and a design
  // without warnings prints none.
  WriteWarnings(out, c.ideal_run, "Warnings of the ideal design");
  WriteWarnings(out, c.standard_run, "Warnings of the standard design");
}

}  // namespace morva
