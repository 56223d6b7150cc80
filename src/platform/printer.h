#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace morva {

// How long a printer may take no byte at all before the job fails with a
// device time-out (24): a printer switched off, out of paper and waiting, or
// a FIFO whose reader has stopped reading. The program shows its screens on
// one thread, so the wait is bounded rather than endless.
constexpr double kPrinterTimeout_s = 30;

// Where the two parallel ports print to: a file appended to, a device such
// as /dev/usb/lp0, or a command that reads each job on its standard input,
// named after a '|' ("|lp -o raw", the convention of print spoolers). Set
// from --lpt1 and --lpt2.
struct PrinterPaths {
  std::string lpt1 = "LPT1.PRN";
  std::string lpt2 = "LPT2.PRN";
  double timeout_s = kPrinterTimeout_s;
};

// An open printer channel for one print job. The bytes go to the printer in
// the order they are sent; a channel may keep them back until Flush, which
// the jobs call at the end of each band (or report line) and at the end of
// the job. A failure raises its own RunError code, at the Send, the Flush or
// the Close where it happens, and the bytes handed on before it stay sent.
class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  virtual void Send(std::uint8_t byte) = 0;
  void Send(std::string_view bytes) {
    for (char c : bytes) Send(static_cast<std::uint8_t>(c));
  }
  // Hands every byte sent so far on to the printer.
  virtual void Flush() {}
  // Ends the job: hands on what is left and, for a printer command, waits
  // until the command has finished with it.
  virtual void Close() { Flush(); }
};

// Lets a print job write into a channel that someone else owns and closes:
// its Close only flushes.
class BorrowedChannel : public PrinterChannel {
 public:
  explicit BorrowedChannel(PrinterChannel& target) : target_(target) {}
  void Send(std::uint8_t byte) override { target_.Send(byte); }
  using PrinterChannel::Send;
  void Flush() override { target_.Flush(); }
  void Close() override { target_.Flush(); }

 private:
  PrinterChannel& target_;
};

// A channel that writes to a file descriptor: a file, a device, a FIFO or
// the pipe to a printer command. The bytes of a band go out in as few
// writes as the printer takes them. A printer that takes no byte for
// `timeout_s` raises 24; a full disk 61; an input/output error 57; a
// printer that has gone (the reader of a FIFO closed it, the device was
// unplugged, the command stopped reading) or any other failure 25. After a
// failure the channel drops what it still holds.
//
// With a backend, the screen stays alive while the printer keeps the job
// waiting: the backend's WhileWaiting is called every few tens of
// milliseconds, and once the wait has lasted a moment its status line says
// "waiting for the printer at NAME". When WhileWaiting throws (the window
// was closed), the job is abandoned: the channel drops what it holds and
// lets the exception through.
class StreamPrinterChannel : public PrinterChannel {
 public:
  ~StreamPrinterChannel() override;
  StreamPrinterChannel(const StreamPrinterChannel&) = delete;
  StreamPrinterChannel& operator=(const StreamPrinterChannel&) = delete;
  void Send(std::uint8_t byte) override { pending_.push_back(static_cast<char>(byte)); }
  using PrinterChannel::Send;
  void Flush() override;

  // The bytes the printer has taken so far.
  [[nodiscard]] std::uint64_t BytesPrinted() const noexcept { return printed_; }

 protected:
  StreamPrinterChannel(std::string name, double timeout_s, Backend* backend);
  [[noreturn]] void FailWith(int code);
  // One slice of a wait that began at `since`: lets the backend answer its
  // window, and says in its status line what the program waits for.
  void AnswerWhileWaiting(std::chrono::steady_clock::time_point since);
  // Flushes what a job left unflushed, failures unreported, without
  // waiting on the window any more: for the destructors.
  void FlushLeftOver() noexcept;

  int fd_ = -1;
  std::string name_;  // the printer as the status line names it
  double timeout_s_;
  Backend* backend_;
  bool failed_ = false;

 private:
  // The job is left: nothing more is sent, and what waits is dropped.
  void GiveUp() noexcept;

  std::string pending_;
  std::uint64_t printed_ = 0;
  bool said_waiting_ = false;
};

// A channel on a file or device path, opened for appending. Opening never
// blocks: a FIFO that has no reader yet is tried again until the time-out
// has passed, then fails with 24; a path that cannot be opened for writing
// raises 68 (device unavailable). Bytes not yet flushed when the channel is
// destroyed are written out then, failures unreported.
class FilePrinterChannel : public StreamPrinterChannel {
 public:
  explicit FilePrinterChannel(const std::string& path, double timeout_s = kPrinterTimeout_s,
                              Backend* backend = nullptr);
  ~FilePrinterChannel() override;
  FilePrinterChannel(const FilePrinterChannel&) = delete;
  FilePrinterChannel& operator=(const FilePrinterChannel&) = delete;
};

// A printer command for one job: `command` runs through /bin/sh -c with the
// job's bytes on its standard input (its output and complaints go where the
// program's go), in a process group of its own. The job is printed once the
// command has read every byte and its shell has ended with status 0.
//
// A command that cannot be started raises 68. One that leaves bytes unread
// when every process that could read them has gone (it stopped reading, or
// never read), or that ends with a failure status or by a signal, raises 25
// (device fault, a printer that went away), at the write or at Close. One
// that takes no byte, or does not finish after its input has ended, for
// `timeout_s` raises 24.
//
// When the job ends, whichever way, nothing of the command stays behind:
// what still runs of its process group (a process it left in the
// background, or the whole command after a failure) is sent SIGTERM, and
// SIGKILL a moment later. A process that leaves the group on purpose
// (setsid) is its own.
class CommandPrinterChannel : public StreamPrinterChannel {
 public:
  CommandPrinterChannel(const std::string& command, double timeout_s = kPrinterTimeout_s,
                        Backend* backend = nullptr);
  ~CommandPrinterChannel() override;
  CommandPrinterChannel(const CommandPrinterChannel&) = delete;
  CommandPrinterChannel& operator=(const CommandPrinterChannel&) = delete;
  void Close() override;

 private:
  // Waits up to `wait_s` for the shell to end; true when it has, with
  // `exit_ok_` telling whether it ended with status 0. The shell stays
  // unreaped, so that its group's number is not given to another.
  bool Exited(double wait_s, bool answer_window);
  // Waits, the pipe still open, until the command has taken every byte the
  // pipe holds.
  void WaitUntilRead();
  // Stops what still runs of the command's process group and reaps the
  // shell.
  void EndGroup() noexcept;

  int pid_ = -1;  // the shell, which leads the command's group; -1 once reaped
  int pidfd_ = -1;
  bool exited_ = false;
  bool exit_ok_ = false;
  bool reaped_ = false;  // by someone else
};

// The channel for a printer setting: a command after a '|', else a file or
// device path.
[[nodiscard]] std::unique_ptr<StreamPrinterChannel> OpenPrinter(const std::string& setting,
                                                                double timeout_s,
                                                                Backend* backend = nullptr);

}  // namespace morva
