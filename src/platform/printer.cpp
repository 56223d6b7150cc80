#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/run_error.h"

namespace morva {

FilePrinterChannel::FilePrinterChannel(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(err::kDeviceUnavailable);
}

FilePrinterChannel::~FilePrinterChannel() {
  if (fd_ >= 0) ::close(fd_);
}

void FilePrinterChannel::Send(std::uint8_t byte) {
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    switch (n < 0 ? errno : EIO) {
      case ENOSPC:
        Fail(err::kDiskFull);
      case EAGAIN:
      case ETIMEDOUT:
        Fail(err::kDeviceTimeout);
      case EIO:
        Fail(err::kDeviceIoError);
      default:
        Fail(err::kDeviceFault);
    }
  }
}

}  // namespace morva
