/*
 * Words and option helpers for commands that deal with noise bands and jitter. Option values pass
 * a validator first and only then reach the caller's optional, which stays empty when the option
 * is not typed. BandProblem then judges the two edges together and returns nothing for a good
 * band, while CutNote tells afterwards what band was used. Frequencies in those notes go through
 * HertzText. The jitter writers put the same JitterFigures out either as JSON keys or as text
 * lines.
 */
#include "cli/noise_words.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/batch_command.h"
#include "cli/engine_output.h"
#include "files/noise_profile_file.h"

namespace morva {

std::string HertzText(double hz) {
  struct Unit {
    double size;
    const char* word;
  };
  constexpr Unit kUnits[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}, {1, "Hz"}};
  for (const Unit& unit : kUnits) {
    // The units run from largest to smallest, so the first that fits wins: 9709.66 misses 1e9 and
    // 1e6, meets 1e3 and gives "9.70966 kHz". The magnitude is compared, so -2e6 reads "-2 MHz".
    // The last row takes whatever is left, zero and fractions of a hertz included.
    if (std::fabs(hz) >= unit.size || unit.size == 1) {
      char text[48];
      std::snprintf(text, sizeof text, "%.6g %s", hz / unit.size, unit.word);
      return text;
    }
  }
  return {};
}

std::string CutNote(const std::string& what, double from_hz, double to_hz) {
  return "the band is cut to " + HertzText(from_hz) + " to " + HertzText(to_hz) +
         ", the range of " + what;
}

std::string CutNote(const LoopNoise& noise) {
  std::string what;
  for (const std::string& name : noise.cut_to) what += (what.empty() ? "" : " and ") + name;
  return CutNote(what, noise.from_hz, noise.to_hz);
}

std::optional<std::string> BandProblem(std::optional<double> from_hz, std::optional<double> to_hz) {
  // Written as "not above 0" so that a NaN is refused too.
  if (from_hz && !(*from_hz > 0)) return "option --from wants a frequency above 0 Hz";
  if (to_hz && !(*to_hz > 0)) return "option --to wants a frequency above 0 Hz";
  // The offsets a profile may hold: beyond them the loop's response itself
  // overflows, whatever the levels.
  const auto beyond = [](double hz) {
    return hz < kLeastProfileOffsetHz || hz > kMostProfileOffsetHz;
  };
  if (from_hz && beyond(*from_hz)) return "option --from wants a frequency from 1e-9 Hz to 1e15 Hz";
  if (to_hz && beyond(*to_hz)) return "option --to wants a frequency from 1e-9 Hz to 1e15 Hz";
  // Equal edges are refused as well, since they leave a band of no width.
  if (from_hz && to_hz && !(*from_hz < *to_hz)) return "option --from wants a frequency below --to";
  return std::nullopt;
}

CLI::Option* AddOptionalNumber(CLI::App& app, const std::string& name, std::optional<double>& into,
                               const std::string& help, const std::string& unit) {
  // CLI11 runs the check before the callback, so ParseNumber is dereferenced only for text that
  // NumberCheck passed. The callback holds a reference to `into`, which must therefore live until
  // parsing is over.
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string& text) { into = *ParseNumber(text); }, help)
      ->check(NumberCheck())
      ->type_name(unit);
}

CLI::Option* AddOptionalLevel(CLI::App& app, const std::string& name, std::optional<double>& into,
                              const std::string& help) {
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string& text) { into = *ParseNumber(text); }, help)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            const std::optional<double> value = ParseNumber(text);
            // Both limits are allowed values. The message spells them out as digits, so it has to
            // change along with the constants.
            if (value && *value >= kLeastProfileDbc && *value <= kMostProfileDbc) return {};
            return "wants a level from -500 to +300 dBc/Hz, not \"" + text + "\"";
          },
          ""))
      ->type_name("DBC");
}

void AddJitterJson(nlohmann::ordered_json& json, const JitterFigures& f) {
  json["integrated_dbc"] = FloatJson(f.integrated_dbc);
  json["phase_rms_rad"] = FloatJson(f.phase_rms_rad);
  json["phase_rms_deg"] = FloatJson(f.phase_rms_deg);
  json["jitter_s"] = FloatJson(f.jitter_s);
}

void WriteJitterLines(std::ostream& out, const JitterFigures& f) {
  // Wide enough for the largest float in fixed notation, which takes 39 digits before the point.
  char text[128];
  std::snprintf(text, sizeof text, "Integrated   %.2f dBc\n",
                static_cast<double>(f.integrated_dbc));
  out << text;
  std::snprintf(text, sizeof text, "RMS phase    %.4g rad, %.4g deg\n",
                static_cast<double>(f.phase_rms_rad), static_cast<double>(f.phase_rms_deg));
  out << text;
  out << "RMS jitter   " << JitterText(f.jitter_s) << "\n";
}

}  // namespace morva
