#include "cli/engine_errors.h"

#include <string_view>

#include "platform/run_error.h"

namespace morva {

namespace {

struct BatchText {
  int code;
  std::string_view message;
};

// The failures the error screen shows by their number alone, the printer's
// and the disk's, as a batch command names them.
constexpr BatchText kBatchMessages[] = {
    {err::kDeviceTimeout, "Device Timeout"},
    {err::kDeviceFault, "Device Fault"},
    {err::kOutOfPaper, "Out of Paper"},
    {err::kBadFileMode, "Bad File Mode"},
    {err::kDeviceIoError, "Device I/O Error"},
    {err::kDiskFull, "Disk Full"},
    {err::kInputPastEnd, "Input past End of File"},
    {err::kDeviceUnavailable, "Device Unavailable"},
};

}  // namespace

std::string BatchErrorLine(int code) {
  // The error screen's message, without the blanks that centre it there.
  std::string message(ErrorMessage(code));
  message.erase(0, message.find_first_not_of(' '));
  message.erase(message.find_last_not_of(' ') + 1);
  for (const BatchText& text : kBatchMessages) {
    if (message.empty() && text.code == code) message = text.message;
  }
  if (message.empty()) message = "Run-time Failure";
  return "morva: error " + std::to_string(code) + ": " + message;
}

}  // namespace morva
