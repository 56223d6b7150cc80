#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morva {

// The system calls through which MORVA reads and writes its files and its
// printers. The program always runs on the machine's own calls; a test puts
// others in place for a while (ScopedSystemCalls) to make a disk fill up at
// a chosen byte, a folder refuse new files, a file belong to someone else or
// a printer stop taking bytes, failures that a real disk or printer gives
// only by chance. A replacement that fails sets errno as the real call
// would.
struct SystemCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* into, std::size_t count)> read;
  std::function<ssize_t(int fd, const void* bytes, std::size_t count)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, uid_t owner, gid_t group)> fchown;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(const char* path, struct stat* info)> stat;
  std::function<int(const char* path, struct stat* info)> lstat;
  std::function<ssize_t(const char* path, char* into, std::size_t size)> readlink;
  std::function<int(const char* path, int how)> access;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
  std::function<int(pollfd* fds, nfds_t count, int timeout_ms)> poll;
};

// The machine's own calls.
[[nodiscard]] SystemCalls MachineSystemCalls();

// The calls in use now.
[[nodiscard]] const SystemCalls& Sys() noexcept;

// Writes all of `bytes` to `fd` through the calls in use, again where a
// signal cut a write short. False when a write fails, with errno as it left
// it, or ENOSPC when a write takes nothing.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// Reads `fd` to its end through the calls in use and adds what it read to
// `into`, again where a signal cut a read short; it stops early once `into`
// holds more than `most_bytes`. False when a read fails, with errno as it
// left it.
[[nodiscard]] bool ReadToEnd(int fd, std::string& into, std::size_t most_bytes = SIZE_MAX);

// Puts other calls in place while it lives, and the ones before back when
// it goes. Calls left empty in the replacement stay as they were.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& replacement);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls before_;
};

}  // namespace morva
