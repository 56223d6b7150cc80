#pragma once

#include <string_view>

namespace morva {

// A run-time failure with its error number. Thrown anywhere, caught only by
// the dispatcher, which shows the error screen. The design record survives.
struct RunError {
  int code;
};

// The program's run-time error numbers: one name each, whoever raises it.
namespace err {
constexpr int kDeviceNameMissing = 1;
constexpr int kIncorrectData = 2;
constexpr int kIllegalFunctionCall = 5;  // also a dump scale of zero or below
constexpr int kOverflow = 6;             // also a printed image beyond 32767 dots
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kOutOfStringSpace = 14;
constexpr int kDeviceTimeout = 24;
constexpr int kDeviceFault = 25;
constexpr int kOutOfPaper = 27;
constexpr int kVariableRequired = 40;
constexpr int kBadFileName = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileNameDialogue = 64;
constexpr int kDeviceUnavailable = 68;  // a printer port that is not there
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
}  // namespace err

// The message line the error screen prints for a code, blanks included; empty
// for a code that has none (printer and disk faults among them).
[[nodiscard]] std::string_view ErrorMessage(int code) noexcept;

[[noreturn]] inline void Fail(int code) {
  throw RunError{code};
}

}  // namespace morva
