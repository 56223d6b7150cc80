#include "cli/engine_errors.h"

#include "platform/run_error.h"

namespace morva {

std::string BatchErrorLine(int code) {
  // The error screen's message, without the blanks that centre it there.
  std::string message(ErrorMessage(code));
  message.erase(0, message.find_first_not_of(' '));
  message.erase(message.find_last_not_of(' ') + 1);
  std::string line = "morva: error " + std::to_string(code);
  if (!message.empty()) line += ": " + message;
  return line;
}

}  // namespace morva
