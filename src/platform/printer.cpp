#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/run_error.h"
#include "platform/system_calls.h"

namespace morva {

namespace {

using Clock = std::chrono::steady_clock;

// How often opening a FIFO without a reader is tried again.
constexpr auto kOpenRetry = std::chrono::milliseconds(20);
// The pause before trying a printer again that said it was ready and then
// took nothing.
constexpr auto kBusyPause = std::chrono::milliseconds(2);

Clock::duration Seconds(double s) {
  const double bounded = std::isfinite(s) ? std::clamp(s, 0.0, 86400.0) : 86400.0;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

int CodeOfWriteError(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case ETIMEDOUT:
      return err::kDeviceTimeout;
    case EIO:
      return err::kDeviceIoError;
    default:
      return err::kDeviceFault;
  }
}

// A write to a FIFO whose reader has gone raises SIGPIPE, which would end
// the program; while a printer is written it is held back, and one that the
// write raised is taken away before it is let through again.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeHeld() {
    if (raised_ && !was_pending_) {
      const timespec none{};
      while (sigtimedwait(&pipe_, nullptr, &none) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  void Raised() { raised_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace

FilePrinterChannel::FilePrinterChannel(const std::string& path, double timeout_s)
    : timeout_s_(timeout_s) {
  const Clock::time_point give_up = Clock::now() + Seconds(timeout_s);
  for (;;) {
    fd_ = Sys().open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ >= 0) return;
    if (errno == EINTR) continue;
    // A FIFO that nobody reads yet: the printer is not ready.
    if (errno != ENXIO) Fail(err::kDeviceUnavailable);
    if (Clock::now() >= give_up) Fail(err::kDeviceTimeout);
    std::this_thread::sleep_for(kOpenRetry);
  }
}

FilePrinterChannel::~FilePrinterChannel() {
  if (!failed_ && !pending_.empty()) {
    try {
      Flush();
    } catch (const RunError&) {
      // The job that forgot its last Flush was already left.
    }
  }
  if (fd_ >= 0) Sys().close(fd_);
}

void FilePrinterChannel::FailWith(int code) {
  failed_ = true;
  pending_.clear();
  Fail(code);
}

void FilePrinterChannel::Flush() {
  if (failed_) {
    pending_.clear();
    return;
  }
  SigpipeHeld held;
  std::size_t done = 0;
  Clock::time_point last_progress = Clock::now();
  const Clock::duration patience = Seconds(timeout_s_);
  bool said_ready = false;  // the last wait ended at once, yet nothing was taken
  while (done < pending_.size()) {
    const ssize_t n = Sys().write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      last_progress = Clock::now();
      said_ready = false;
      continue;
    }
    const int e = n < 0 ? errno : EIO;
    if (e == EINTR) continue;
    if (e == EPIPE) held.Raised();
    if (e != EAGAIN && e != EWOULDBLOCK) FailWith(CodeOfWriteError(e));
    // The printer takes no more for now: wait until it does, as long as the
    // time-out allows since it last took a byte.
    const Clock::duration left = last_progress + patience - Clock::now();
    if (left <= Clock::duration::zero()) FailWith(err::kDeviceTimeout);
    // Some printer drivers cannot be polled and always say ready: a pause
    // keeps such a wait from spinning.
    if (said_ready) std::this_thread::sleep_for(kBusyPause);
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd wait{fd_, POLLOUT, 0};
    const int polled = Sys().poll(&wait, 1, static_cast<int>(std::min<long long>(left_ms, 1000)));
    if (polled < 0 && errno != EINTR) FailWith(err::kDeviceFault);
    said_ready = polled > 0;
  }
  pending_.clear();
}

}  // namespace morva
