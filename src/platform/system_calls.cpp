/*
 * Keeps one table of system calls that the program's file work goes through, and lets a scope swap
 * entries in it. The read and write loops fetch the call from the table on each pass, so a
 * replacement takes effect at once. Failures are reported through errno, as the real calls do.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace morva {

namespace {

// The one place where a test's calls stand in for the machine's; nothing
// but ScopedSystemCalls changes it.
SystemCalls& CallsInUse() {
  // Built on the first call, so code that runs before main can use the table too.
  static SystemCalls calls = MachineSystemCalls();
  return calls;
}

}  // namespace

SystemCalls MachineSystemCalls() {
  SystemCalls calls;
  // The real open is variadic; the mode is passed every time and counts only when the flags create
  // a file.
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.read = [](int fd, void* into, std::size_t count) { return ::read(fd, into, count); };
  calls.write = [](int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
  };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
  calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  calls.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
  calls.lstat = [](const char* path, struct stat* info) { return ::lstat(path, info); };
  calls.readlink = [](const char* path, char* into, std::size_t size) {
    return ::readlink(path, into, size);
  };
  calls.access = [](const char* path, int how) { return ::access(path, how); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  calls.unlink = [](const char* path) { return ::unlink(path); };
  calls.poll = [](pollfd* fds, nfds_t count, int timeout_ms) {
    return ::poll(fds, count, timeout_ms);
  };
  return calls;
}

// The reference is to the live table, not a copy, so a later replacement shows through it.
const SystemCalls& Sys() noexcept {
  return CallsInUse();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = Sys().write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, and trying again could loop for ever, so it ends
      // here as a full disk.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    // After a short write only the rest is offered again: 4 of 10 bytes taken leaves 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadToEnd(int fd, std::string& into, std::size_t most_bytes) {
  char buffer[65536];
  // The limit is tested before a read, and counts what the string held at the start. One read can
  // pass it by up to a whole buffer: with a limit of 100, a file of 300 bytes may arrive complete.
  // A size above the limit tells the caller that the input was too long.
  while (into.size() <= most_bytes) {
    const ssize_t n = Sys().read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    into.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The table is copied before any entry changes. Scopes may nest, but must end in reverse order,
// since each puts back the whole table it found.
ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) : before_(CallsInUse()) {
  SystemCalls& calls = CallsInUse();
  // Generic because each entry has its own function type; an empty one tests as false.
  const auto take = [](auto& call, const auto& other) {
    if (other) call = other;
  };
  take(calls.open, replacement.open);
  take(calls.read, replacement.read);
  take(calls.write, replacement.write);
  take(calls.fsync, replacement.fsync);
  take(calls.close, replacement.close);
  take(calls.fchmod, replacement.fchmod);
  take(calls.fchown, replacement.fchown);
  take(calls.fstat, replacement.fstat);
  take(calls.stat, replacement.stat);
  take(calls.lstat, replacement.lstat);
  take(calls.readlink, replacement.readlink);
  take(calls.access, replacement.access);
  take(calls.rename, replacement.rename);
  take(calls.unlink, replacement.unlink);
  take(calls.poll, replacement.poll);
}

ScopedSystemCalls::~ScopedSystemCalls() {
  CallsInUse() = before_;
}

}  // namespace morva
