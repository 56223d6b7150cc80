#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace morva {

namespace {

// The one place where a test's calls stand in for the machine's; nothing
// but ScopedSystemCalls changes it.
SystemCalls& CallsInUse() {
  static SystemCalls calls = MachineSystemCalls();
  return calls;
}

}  // namespace

SystemCalls MachineSystemCalls() {
  SystemCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.write = [](int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
  };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  calls.poll = [](pollfd* fds, nfds_t count, int timeout_ms) {
    return ::poll(fds, count, timeout_ms);
  };
  return calls;
}

const SystemCalls& Sys() noexcept {
  return CallsInUse();
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) : before_(CallsInUse()) {
  SystemCalls& calls = CallsInUse();
  if (replacement.open) calls.open = replacement.open;
  if (replacement.write) calls.write = replacement.write;
  if (replacement.fsync) calls.fsync = replacement.fsync;
  if (replacement.close) calls.close = replacement.close;
  if (replacement.fchmod) calls.fchmod = replacement.fchmod;
  if (replacement.rename) calls.rename = replacement.rename;
  if (replacement.poll) calls.poll = replacement.poll;
}

ScopedSystemCalls::~ScopedSystemCalls() {
  CallsInUse() = before_;
}

}  // namespace morva
