#include "cli/engine_errors.h"

namespace morva {

std::string ErrorMessage(int code) {
  switch (code) {
    case 1:
      return "Device Name or Type Missing";
    case 2:
      return "Incorrect Data Entry or Missing Data";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of Range";
    case 11:
      return "Division by Zero";
    case 14:
      return "Out of String Space";
    case 40:
      return "Variable Required";
    case 52:
    case 64:
      return "No Name Specified";
    case 53:
      return "File not Found";
    case 75:
      return "Path/File Access Error";
    case 76:
      return "Path not Found";
    default:
      return {};
  }
}

std::string BatchErrorLine(int code) {
  const std::string message = ErrorMessage(code);
  std::string line = "morva: error " + std::to_string(code);
  if (!message.empty()) line += ": " + message;
  return line;
}

}  // namespace morva
