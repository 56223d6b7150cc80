#pragma once

#include <string>

// The line a batch command prints for a run-time failure: "morva: error N:
// MESSAGE" with the error screen's message for N, trimmed of the blanks that
// centre it, or "morva: error N" for a code whose table has no message.
namespace morva {

std::string BatchErrorLine(int code);

}  // namespace morva
