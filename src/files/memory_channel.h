#pragma once

#include <cstdint>
#include <string>

#include "platform/printer.h"

namespace morva {

// A printer channel that keeps every byte it is sent, for the batch report,
// the batch dump that replaces a file and for looking at print jobs in tests.
class MemoryPrinterChannel : public PrinterChannel {
 public:
  void Send(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  using PrinterChannel::Send;
  std::string bytes;
};

}  // namespace morva
