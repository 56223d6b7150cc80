#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morva {

// How long a printer may take no byte at all before the job fails with a
// device time-out (24): a printer switched off, out of paper and waiting, or
// a FIFO whose reader has stopped reading. The program shows its screens on
// one thread, so the wait is bounded rather than endless.
constexpr double kPrinterTimeout_s = 30;

// Where the two parallel ports print to: a file appended to, or a device such
// as /dev/usb/lp0. Set from --lpt1 and --lpt2.
struct PrinterPaths {
  std::string lpt1 = "LPT1.PRN";
  std::string lpt2 = "LPT2.PRN";
  double timeout_s = kPrinterTimeout_s;
};

// An open printer channel for one print job. The bytes go to the printer in
// the order they are sent; a channel may keep them back until Flush, which
// the jobs call at the end of each band (or report line) and at the end of
// the job. A failure raises its own RunError code, at the Send or the Flush
// where it happens, and the bytes handed on before it stay sent.
class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  virtual void Send(std::uint8_t byte) = 0;
  void Send(std::string_view bytes) {
    for (char c : bytes) Send(static_cast<std::uint8_t>(c));
  }
  // Hands every byte sent so far on to the printer.
  virtual void Flush() {}
};

// A channel on a file or device path, opened for appending. The bytes of a
// band go out in as few writes as the printer takes them. Opening never
// blocks: a FIFO that has no reader yet is tried again until the time-out
// has passed, then fails with 24; a path that cannot be opened for writing
// raises 68 (device unavailable). A printer that takes no byte for
// `timeout_s` raises 24; a full disk 61; an input/output error 57; a printer
// that has gone (the reader of a FIFO closed it, the device was unplugged)
// or any other failure 25. After a failure the channel drops what it still
// holds. Bytes not yet flushed when the channel is destroyed are written out
// then, failures unreported.
class FilePrinterChannel : public PrinterChannel {
 public:
  explicit FilePrinterChannel(const std::string& path, double timeout_s = kPrinterTimeout_s);
  ~FilePrinterChannel() override;
  FilePrinterChannel(const FilePrinterChannel&) = delete;
  FilePrinterChannel& operator=(const FilePrinterChannel&) = delete;
  void Send(std::uint8_t byte) override { pending_.push_back(static_cast<char>(byte)); }
  using PrinterChannel::Send;
  void Flush() override;

 private:
  [[noreturn]] void FailWith(int code);

  int fd_ = -1;
  double timeout_s_;
  bool failed_ = false;
  std::string pending_;
};

}  // namespace morva
