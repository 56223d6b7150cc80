#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "design/phase_noise.h"

// Phase-noise profile files: one point a line, the offset in Hz and L(f) in
// dBc/Hz, separated by a comma, tabs or blanks (a comma with blanks around
// it too); "#" starts a comment to the end of its line; blank lines are
// skipped. At least two points, offsets rising, every number finite and
// within the bounds below; a file of at most 1 MiB.
namespace morva {

inline constexpr std::size_t kMostProfileBytes = 1 << 20;

// The offsets and levels a profile may hold: far wider than any
// measurement (a fraction of a millihertz to beyond a terahertz; thermal
// floors near -200 dBc/Hz, the close-in levels of a free-running oscillator
// some tens of dB above 0). The top level bounds the power a profile can
// integrate to (a density of 1e30 over 1e15 Hz), so that the RMS phase
// stays far inside 32 bits even through a large division; the bottom one
// bounds the span of a power law between two points, whose closed form
// takes exp() of it, well inside double range, and keeps a density from
// vanishing into 0.
inline constexpr double kLeastProfileOffsetHz = 1e-9;
inline constexpr double kMostProfileOffsetHz = 1e15;
inline constexpr double kLeastProfileDbc = -500;
inline constexpr double kMostProfileDbc = 300;

// Why a profile file was refused: the line it was found on (0 for the
// file as a whole) and what is wrong, without the file's name.
struct ProfileFileProblem {
  int line = 0;
  std::string problem;
};

// The profile in the text of a file.
std::variant<NoiseProfile, ProfileFileProblem> ParseNoiseProfile(std::string_view text);

// Reads and parses the profile file at `path` (a regular file, read
// whole).
std::variant<NoiseProfile, ProfileFileProblem> ReadNoiseProfile(const std::string& path);

// "FILE line N: PROBLEM" or "FILE: PROBLEM", FILE as a line shows a file's
// name (ShowWord up to kShownPathColumns).
std::string ProfileProblemText(const std::string& path, const ProfileFileProblem& problem);

}  // namespace morva
