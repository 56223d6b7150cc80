#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#if !defined(__EMSCRIPTEN__)
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/control_bytes.h"
#include "platform/home_folder.h"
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
// While the screen is kept alive, a wait is cut into slices this long, and
// after this long the status line says what the program waits for (a
// printer that is merely slow for a moment says nothing).
constexpr int kWaitSlice_ms = 50;
constexpr auto kWaitNotice = std::chrono::milliseconds(300);
// How long a printer command left in the middle of a job may take to end
// by itself once its input has ended, and then once it has been asked to
// stop, before it is stopped for good.
constexpr double kCommandGrace_s = 0.3;
#if !defined(__EMSCRIPTEN__)
// The longest pause between two looks at a printer command's pipe while it
// takes the end of a job, and at its process group while that ends.
constexpr int kDrainPause_ms = 20;
#endif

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

StreamPrinterChannel::StreamPrinterChannel(std::string name, double timeout_s, Backend* backend)
    : name_(std::move(name)), timeout_s_(timeout_s), backend_(backend) {}

StreamPrinterChannel::~StreamPrinterChannel() {
  if (fd_ >= 0) Sys().close(fd_);
}

void StreamPrinterChannel::GiveUp() noexcept {
  failed_ = true;
  pending_.clear();
}

void StreamPrinterChannel::FailWith(int code) {
  GiveUp();
  Fail(code);
}

void StreamPrinterChannel::AnswerWhileWaiting(Clock::time_point since) {
  if (!backend_) return;
  try {
    if (!said_waiting_ && Clock::now() - since >= kWaitNotice) {
      said_waiting_ = true;
      backend_->ShowStatus("waiting for the printer at " + ShowControlBytes(name_));
    }
    backend_->WhileWaiting();
  } catch (...) {
    GiveUp();
    throw;
  }
}

void StreamPrinterChannel::FlushLeftOver() noexcept {
  backend_ = nullptr;
  if (failed_ || pending_.empty()) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The job that forgot its last Flush was already left.
  }
}

void StreamPrinterChannel::Flush() {
  if (failed_) {
    pending_.clear();
    return;
  }
  SigpipeHeld held;
  std::size_t done = 0;
  Clock::time_point last_progress = Clock::now();
  const Clock::duration patience = Seconds(timeout_s_);
  const int slice_ms = backend_ ? kWaitSlice_ms : 1000;
  bool said_ready = false;  // the last wait ended at once, yet nothing was taken
  while (done < pending_.size()) {
    const ssize_t n = Sys().write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      printed_ += static_cast<std::uint64_t>(n);
      last_progress = Clock::now();
      said_ready = false;
      if (backend_ && said_waiting_) {
        said_waiting_ = false;
        backend_->ShowStatus("printing to " + ShowControlBytes(name_));
      }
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
    const int polled =
        Sys().poll(&wait, 1, static_cast<int>(std::min<long long>(left_ms, slice_ms)));
    if (polled < 0 && errno != EINTR) FailWith(err::kDeviceFault);
    said_ready = polled > 0;
    AnswerWhileWaiting(last_progress);
  }
  pending_.clear();
}

FilePrinterChannel::FilePrinterChannel(const std::string& path, double timeout_s, Backend* backend)
    : StreamPrinterChannel(PathForPeople(path), timeout_s, backend) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point give_up = start + Seconds(timeout_s);
  for (;;) {
    fd_ = Sys().open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ >= 0) return;
    if (errno == EINTR) continue;
    // A FIFO that nobody reads yet: the printer is not ready.
    if (errno != ENXIO) Fail(err::kDeviceUnavailable);
    if (Clock::now() >= give_up) Fail(err::kDeviceTimeout);
    std::this_thread::sleep_for(kOpenRetry);
    AnswerWhileWaiting(start);
  }
}

FilePrinterChannel::~FilePrinterChannel() {
  FlushLeftOver();
}

CommandPrinterChannel::CommandPrinterChannel(const std::string& command, double timeout_s,
                                             Backend* backend)
    : StreamPrinterChannel("|" + command, timeout_s, backend) {
#if defined(__EMSCRIPTEN__)
  // A web page starts no processes: a command is a printer that is not there.
  Fail(err::kDeviceUnavailable);
#else
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) Fail(err::kDeviceUnavailable);
  // The command reads the pipe as its standard input and inherits nothing
  // else of the program's: no other file, no blocked or ignored SIGPIPE. It
  // runs in a process group of its own, so that stopping it stops whatever
  // it started.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string shell = "sh";
  std::string dash_c = "-c";
  std::string text = command;
  char* argv[] = {shell.data(), dash_c.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    Fail(err::kDeviceUnavailable);
  }
  pid_ = pid;
  fd_ = ends[1];
  ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  // Waiting for the command to end can then sleep until it does.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
}

#if !defined(__EMSCRIPTEN__)
namespace {

// Whether a process of the group `group` is still running (stopped counts
// as running; one that has ended and waits to be reaped does not). The
// system tells only through each process's stat line: "PID (NAME) STATE
// PPID PGRP ...", the name in brackets perhaps holding blanks or brackets
// itself.
bool GroupRunning(pid_t group) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  bool running = false;
  while (!running) {
    const dirent* entry = ::readdir(processes);
    if (!entry) break;
    const char* name = entry->d_name;
    if (*name < '0' || *name > '9') continue;
    const std::string path = std::string("/proc/") + name + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char line[512];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0) continue;
    line[n] = '\0';
    const char* after_name = std::strrchr(line, ')');
    char state = 0;
    long parent = 0;
    long its_group = 0;
    if (after_name &&
        std::sscanf(after_name + 1, " %c %ld %ld", &state, &parent, &its_group) == 3 &&
        its_group == group && state != 'Z' && state != 'X' && state != 'x') {
      running = true;
    }
  }
  ::closedir(processes);
  return running;
}

}  // namespace
#endif

bool CommandPrinterChannel::Exited(double wait_s, bool answer_window) {
  if (pid_ < 0 || exited_) return true;
#if defined(__EMSCRIPTEN__)
  (void)wait_s;
  (void)answer_window;
  return true;
#else
  const Clock::time_point start = Clock::now();
  const Clock::time_point give_up = start + Seconds(wait_s);
  for (;;) {
    // The shell is left unreaped, so that its process group keeps its
    // number until what is left of it has been stopped.
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) {
      // Gone without a status (someone else reaped it) counts as done.
      exited_ = true;
      exit_ok_ = true;
      reaped_ = true;
      return true;
    }
    if (info.si_pid == pid_) {
      exited_ = true;
      exit_ok_ = info.si_code == CLD_EXITED && info.si_status == 0;
      return true;
    }
    const Clock::time_point now = Clock::now();
    if (now >= give_up) return false;
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(give_up - now).count();
    const int slice_ms = static_cast<int>(std::min<long long>(left_ms, kWaitSlice_ms));
    if (pidfd_ >= 0) {
      pollfd wait{pidfd_, POLLIN, 0};
      ::poll(&wait, 1, slice_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice_ms, 10)));
    }
    if (answer_window) AnswerWhileWaiting(start);
  }
#endif
}

void CommandPrinterChannel::WaitUntilRead() {
#if !defined(__EMSCRIPTEN__)
  Clock::time_point last_progress = Clock::now();
  const Clock::duration patience = Seconds(timeout_s_);
  int last_unread = -1;
  int pause_ms = 1;
  for (;;) {
    int unread = 0;
    // A pipe that cannot say what it holds leaves the verdict to the
    // command's exit status.
    if (::ioctl(fd_, FIONREAD, &unread) != 0 || unread <= 0) return;
    // Bytes left in a pipe that nobody can read any more are lost.
    pollfd out{fd_, POLLOUT, 0};
    if (::poll(&out, 1, 0) > 0 && (out.revents & POLLERR) != 0) FailWith(err::kDeviceFault);
    // A command that has failed already will not finish the job.
    if (Exited(0, false) && !exit_ok_) FailWith(err::kDeviceFault);
    const Clock::time_point now = Clock::now();
    if (unread != last_unread) {
      last_unread = unread;
      last_progress = now;
      pause_ms = 1;
    }
    if (now - last_progress >= patience) FailWith(err::kDeviceTimeout);
    // The system does not wake a writer when its pipe empties: look again
    // soon, then less often while the command takes its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    pause_ms = std::min(pause_ms * 2, kDrainPause_ms);
    AnswerWhileWaiting(last_progress);
  }
#endif
}

void CommandPrinterChannel::EndGroup() noexcept {
  // A shell that someone else reaped has left its group's number free for
  // another: nothing is signalled then.
  if (pid_ < 0 || reaped_) {
    pid_ = -1;
    return;
  }
#if !defined(__EMSCRIPTEN__)
  const pid_t group = pid_;
  // A stopped process takes SIGTERM once it goes on.
  if (!exited_ || GroupRunning(group)) {
    ::kill(-group, SIGTERM);
    ::kill(-group, SIGCONT);
  }
  if (!Exited(kCommandGrace_s, false)) {
    ::kill(-group, SIGKILL);
    Exited(86400, false);
  }
  const Clock::time_point give_up = Clock::now() + Seconds(kCommandGrace_s);
  while (GroupRunning(group) && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kDrainPause_ms));
  }
  if (GroupRunning(group)) ::kill(-group, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
#endif
  pid_ = -1;
}

void CommandPrinterChannel::Close() {
  if (failed_) return;
  Flush();
  WaitUntilRead();
  Sys().close(fd_);
  fd_ = -1;
  if (!Exited(timeout_s_, true)) FailWith(err::kDeviceTimeout);
  const bool succeeded = exit_ok_;
  EndGroup();
  if (!succeeded) FailWith(err::kDeviceFault);
}

CommandPrinterChannel::~CommandPrinterChannel() {
  // What a job left unflushed is dropped: a command that stalls would hold
  // the program here. The command has a moment to end by itself once its
  // input has ended; then it is stopped, with whatever it started.
  if (fd_ >= 0) {
    Sys().close(fd_);
    fd_ = -1;
  }
  if (pid_ >= 0) {
    Exited(kCommandGrace_s, false);
    EndGroup();
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::unique_ptr<StreamPrinterChannel> OpenPrinter(const std::string& setting, double timeout_s,
                                                  Backend* backend) {
  if (!setting.empty() && setting.front() == '|') {
    return std::make_unique<CommandPrinterChannel>(setting.substr(1), timeout_s, backend);
  }
  return std::make_unique<FilePrinterChannel>(setting, timeout_s, backend);
}

}  // namespace morva
