#pragma once

#include <string>

// The line a batch command prints for a run-time failure: "morva: error N:
// MESSAGE" with the error screen's message for N, trimmed of the blanks that
// centre it, or for a code the error screen shows without one (a printer's
// or a disk's fault, a design file cut short) a message of its own.
namespace morva {

std::string BatchErrorLine(int code);

}  // namespace morva
