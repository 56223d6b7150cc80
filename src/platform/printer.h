#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morva {

// Where the two parallel ports print to: a file appended to, or a device such
// as /dev/usb/lp0. Set from --lpt1 and --lpt2.
struct PrinterPaths {
  std::string lpt1 = "LPT1.PRN";
  std::string lpt2 = "LPT2.PRN";
};

// An open printer channel for one print job. Every byte is one write, as on a
// parallel port; a failing write raises its own RunError code and the bytes
// already sent stay sent.
class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  virtual void Send(std::uint8_t byte) = 0;
  void Send(std::string_view bytes) {
    for (char c : bytes) Send(static_cast<std::uint8_t>(c));
  }
};

// A channel on a file or device path, opened for appending. Opening a path
// that cannot be written raises RunError (device unavailable).
class FilePrinterChannel : public PrinterChannel {
 public:
  explicit FilePrinterChannel(const std::string& path);
  ~FilePrinterChannel() override;
  FilePrinterChannel(const FilePrinterChannel&) = delete;
  FilePrinterChannel& operator=(const FilePrinterChannel&) = delete;
  void Send(std::uint8_t byte) override;
  using PrinterChannel::Send;

 private:
  int fd_ = -1;
};

}  // namespace morva
