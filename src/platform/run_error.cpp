/*
 * Looks up the text the error screen shows for a run-time error number, by a linear search of one
 * constant table.
 */
#include "platform/run_error.h"

namespace morva {

namespace {

struct ErrorText {
  int code;
  // Each message is 36 characters long with its blanks, the length of the kIncorrectData text, so
  // a new one must be padded to match.
  std::string_view message;
};

// The messages as the error screen centres them on its line.
constexpr ErrorText kMessages[] = {
    {err::kDeviceNameMissing, "    Device Name or Type Missing     "},
    {err::kIncorrectData, "Incorrect Data Entry or Missing Data"},
    {err::kIllegalFunctionCall, "       Illegal Function Call        "},
    {err::kOverflow, "              Overflow              "},
    {err::kOutOfMemory, "           Out of Memory            "},
    {err::kSubscriptOutOfRange, "       Subscript out of Range       "},
    {err::kDivisionByZero, "          Division by Zero          "},
    {err::kOutOfStringSpace, "        Out of String Space         "},
    {err::kVariableRequired, "         Variable Required          "},
    {err::kBadFileName, "         No Name Specified          "},
    {err::kFileNotFound, "          File not Found            "},
    {err::kBadFileNameDialogue, "         No Name Specified          "},
    {err::kPathFileAccess, "       Path/File Access Error       "},
    {err::kPathNotFound, "          Path not Found            "},
};

}  // namespace

std::string_view ErrorMessage(int code) noexcept {
  for (const ErrorText& e : kMessages) {
    // The view points at a string literal, so it stays valid for the whole run and the caller may
    // keep it.
    if (e.code == code) return e.message;
  }
  return {};
}

}  // namespace morva
