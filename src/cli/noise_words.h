#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "design/loop_noise.h"
#include "design/phase_noise.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What `morva jitter` and `morva noise` print alike: frequencies, the band
// and its notes, and the jitter figures as lines and as JSON.
namespace morva {

// A frequency in Hz, kHz, MHz or GHz with up to six significant digits:
// "250 kHz", "9.70966 kHz".
std::string HertzText(double hz);

// "the band is cut to 10 Hz to 1 MHz, the range of WHAT".
std::string CutNote(const std::string& what, double from_hz, double to_hz);

// The same note for an output noise whose band was cut to its profiles,
// WHAT naming each of them ("the reference and the VCO profile").
std::string CutNote(const LoopNoise& noise);

// What is wrong with a band as typed: an edge not above 0 or outside the
// offsets a profile may hold (1e-9 Hz to 1e15 Hz), or the lower one not
// below the upper one.
std::optional<std::string> BandProblem(std::optional<double> from_hz, std::optional<double> to_hz);

// A number option that may be left out.
CLI::Option* AddOptionalNumber(CLI::App& app, const std::string& name, std::optional<double>& into,
                               const std::string& help, const std::string& unit);

// A level option in dBc/Hz that may be left out, from the least to the
// most level a profile may hold: "wants a level from -500 to +300 dBc/Hz,
// not "WORD"" otherwise.
CLI::Option* AddOptionalLevel(CLI::App& app, const std::string& name, std::optional<double>& into,
                              const std::string& help);

// "integrated_dbc", "phase_rms_rad", "phase_rms_deg", "jitter_s".
void AddJitterJson(nlohmann::ordered_json& json, const JitterFigures& figures);

// The integrated phase noise, the RMS phase and the RMS jitter, one a line.
void WriteJitterLines(std::ostream& out, const JitterFigures& figures);

}  // namespace morva
