#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_record.h"
#include "design/figures.h"
#include "plots/design_runs.h"

// The outputs of the design commands: one JSON object with every value as
// its stored 32-bit float (printed so that it reads back to the same float,
// null for a figure the program did not compute), or a readable table in
// the units of the results screen.
namespace morva {

// The shortest text that reads back to `value` ("15000", "4.7e-05").
std::string FloatText(float value);

// The double nearest that shortest text: the number a JSON reader takes
// from the value's JSON, and the one the Python module gives.
double ShortestDouble(float value);

// Whether FloatJson prints `value` as a whole number, its exact value.
bool IsWholeJsonNumber(float value);

// The number a JSON reader takes from FloatJson(value): the value itself
// when it is printed whole, ShortestDouble otherwise.
double JsonNumber(float value);

// A JSON number that prints as the shortest text reading back to `value`,
// or null for none.
nlohmann::ordered_json FloatJson(std::optional<float> value);

// "active" or "passive".
std::string_view LoopWord(const DesignRecord& record);

nlohmann::ordered_json DesignJson(const DesignRecord& record, const DesignRun& run);
void WriteDesignJson(std::ostream& out, const DesignRecord& record, const DesignRun& run);
void WriteDesignTable(std::ostream& out, const DesignRecord& record, const DesignRun& run);

// A synthesized design beside the same loop built from standard values.
struct StandardComparison {
  const DesignRecord& ideal;
  const DesignRun& ideal_run;
  const DesignRecord& standard;
  const DesignRun& standard_run;
  std::string_view resistor_series;   // "E24"
  std::string_view capacitor_series;  // "E12"
};

// The change from the ideal to the standard design of F3, DF, the phase
// margin, FL, FP and FT, in percent of the ideal value, stored to 32 bits;
// none where either figure was not computed or the ideal one is 0.
struct FigureChange {
  FigureId id;
  std::optional<float> percent;
};
std::vector<FigureChange> StandardChanges(const StandardComparison& comparison);

// The ideal design's object with "standard" added: the series, the standard
// design's object and "change_percent".
void WriteStandardJson(std::ostream& out, const StandardComparison& comparison);

// The synthesis and the inputs, then the components and the figures of both
// designs side by side with the changes, then the warnings of each.
void WriteStandardTable(std::ostream& out, const StandardComparison& comparison);

}  // namespace morva
