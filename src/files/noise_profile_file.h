#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "design/phase_noise.h"

// Phase-noise profile files: one point a line, the offset in Hz and L(f) in
// dBc/Hz, separated by a comma, tabs or blanks (a comma with blanks around
// it too); "#" starts a comment to the end of its line; blank lines are
// skipped. At least two points, offsets above 0 and rising, every number
// finite; a file of at most 1 MiB.
namespace morva {

inline constexpr std::size_t kMostProfileBytes = 1 << 20;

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

// "FILE line N: PROBLEM" or "FILE: PROBLEM".
std::string ProfileProblemText(const std::string& path, const ProfileFileProblem& problem);

}  // namespace morva
