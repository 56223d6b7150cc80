#pragma once

namespace morva {

// A run-time failure with its error number. Thrown anywhere, caught only by
// the dispatcher, which shows the error screen. The design record survives.
struct RunError {
  int code;
};

// Error numbers raised by the program itself.
namespace err {
constexpr int kIncorrectData = 2;
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kBadFileName = 52;
constexpr int kFileNotFound = 53;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileNameDialogue = 64;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
// Codes with no message line.
constexpr int kDeviceTimeout = 24;
constexpr int kDeviceFault = 25;
constexpr int kOutOfPaper = 27;
constexpr int kBadFileMode = 54;
constexpr int kDiskFull = 61;
constexpr int kDeviceIoError = 57;
}  // namespace err

[[noreturn]] inline void Fail(int code) {
  throw RunError{code};
}

}  // namespace morva
