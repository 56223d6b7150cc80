#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include "platform/system_calls.h"

namespace morva {

namespace fs = std::filesystem;

namespace {

// As many links in a row as the kernel follows before it calls it a loop.
constexpr int kMostLinks = 40;

constexpr std::string_view kTempPrefix = ".morva-";
constexpr std::string_view kTempSuffix = ".tmp";

// A name taken by another file is followed by another; with 64 random bits
// a name, only a folder of that many names could use them all.
constexpr int kMostNames = 100;

// 64 bits that no other process, and no one who plants files in the
// folder, can foresee: the system's entropy for each name. Where it has
// none to give, a generator seeded once from the clock and the process
// stands in, stirred with a count, and a taken name is still followed by
// another.
std::uint64_t NameBits() {
  std::uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) == 0) return bits;
  static std::mutex mutex;
  static std::mt19937_64 fallback(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static std::uint64_t count = 0;
  const std::lock_guard<std::mutex> lock(mutex);
  return fallback() ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ ++count;
}

// The hidden file written before it is renamed over the real one:
// ".morva-" and 16 hexadecimal digits, different for each try.
std::string TempFileName() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kTempPrefix);
  const std::uint64_t bits = NameBits();
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(bits >> shift) & 15];
  return name + std::string(kTempSuffix);
}

FileFault Fault(const fs::path& path, int errno_value, bool refused = false) {
  return FileFault{path.string(), errno_value, refused};
}

// One file on its way: where the new bytes go and what they replace.
struct Replacement {
  fs::path target;  // the file renamed over: the name, or the end of its links
  std::string_view bytes;
  bool replacing = false;  // a file of that name exists
  struct stat old {};      // and this is it
  fs::path temp;           // the hidden file, while there is one
  struct stat made {};     // and the file this replacement made there
  bool made_known = false;
};

// Follows the links the name is made of to the file they end on, and checks
// that this is a file that may be replaced.
std::optional<FileFault> FindTarget(const fs::path& path, Replacement& r) {
  struct stat dir {};
  if (Sys().stat(DirectoryOf(path).c_str(), &dir) != 0) return Fault(path, errno);
  if (!S_ISDIR(dir.st_mode)) return Fault(path, ENOTDIR);
  fs::path at = path;
  for (int links = 0;; ++links) {
    if (Sys().lstat(at.c_str(), &r.old) != 0) {
      // A new file; but a link that leads to no file is left alone, since
      // the file it was meant to reach may come back.
      if (errno == ENOENT && links == 0) break;
      return Fault(path, errno, errno == ENOENT);
    }
    if (!S_ISLNK(r.old.st_mode)) {
      r.replacing = true;
      break;
    }
    if (links == kMostLinks) return Fault(path, ELOOP, true);
    std::vector<char> text(static_cast<std::size_t>(r.old.st_size > 0 ? r.old.st_size : 255) + 1);
    const ssize_t n = Sys().readlink(at.c_str(), text.data(), text.size());
    if (n < 0) return Fault(path, errno, true);
    if (static_cast<std::size_t>(n) >= text.size()) return Fault(path, ENAMETOOLONG, true);
    const fs::path next(std::string(text.data(), static_cast<std::size_t>(n)));
    at = next.is_absolute() ? next : DirectoryOf(at) / next;
  }
  r.target = at;
  if (!r.replacing) return std::nullopt;
  // Only a regular file is replaced: a folder, a FIFO or a device stays as
  // it is, and so does a file this user may not write.
  if (!S_ISREG(r.old.st_mode)) return Fault(path, S_ISDIR(r.old.st_mode) ? EISDIR : EINVAL, true);
  if (Sys().access(at.c_str(), W_OK) != 0) return Fault(path, errno, true);
  return std::nullopt;
}

// The new file takes the old one's owner and group, then its permissions
// (a change of owner clears the set-user-ID bits); a new file that cannot
// would change who may read or write the file, so the replacement fails.
std::optional<FileFault> TakeOwnerAndPermissions(int fd, const fs::path& path,
                                                 const Replacement& r) {
  struct stat now {};
  if (Sys().fstat(fd, &now) != 0) return Fault(path, errno);
  if ((now.st_uid != r.old.st_uid || now.st_gid != r.old.st_gid) &&
      Sys().fchown(fd, r.old.st_uid, r.old.st_gid) != 0) {
    return Fault(path, errno, true);
  }
  if (Sys().fchmod(fd, r.old.st_mode & 07777) != 0) return Fault(path, errno, true);
  return std::nullopt;
}

// Writes the hidden file of one replacement. It is made under a name no
// file has (never one that is there already, whatever it is), with no
// permission for anyone but its owner while it replaces a file, so that a
// private design cannot be opened by another user before the new file has
// taken the old one's owner and permissions; a new design is made as any
// new file is, no more open than it will stay.
std::optional<FileFault> WriteTemp(const fs::path& path, Replacement& r) {
  const fs::path dir = DirectoryOf(r.target);
  const mode_t mode = r.replacing ? 0600 : 0666;
  int fd = -1;
  for (int tries = 1; fd < 0; ++tries) {
    r.temp = dir / TempFileName();
    fd = Sys().open(r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // The folder was there a moment ago: a folder that takes no new files
    // (as /proc answers) is an access error, not a missing path.
    if (fd < 0 && (errno != EEXIST || tries >= kMostNames)) {
      r.temp.clear();
      return Fault(path, errno == ENOENT ? EACCES : errno);
    }
  }
  std::optional<FileFault> fault;
  r.made_known = Sys().fstat(fd, &r.made) == 0;
  if (!r.made_known) fault = Fault(path, errno);
  if (!fault && r.replacing) fault = TakeOwnerAndPermissions(fd, path, r);
  if (!fault && !WriteAll(fd, r.bytes)) fault = Fault(path, errno);
  if (!fault && Sys().fsync(fd) != 0) fault = Fault(path, errno);
  if (Sys().close(fd) != 0 && !fault) fault = Fault(path, errno);
  return fault;
}

// Removes the hidden file of a replacement that failed, when it is still
// the file this replacement made.
void RemoveTemp(Replacement& r) {
  if (r.temp.empty()) return;
  struct stat now {};
  if (!r.made_known || (Sys().lstat(r.temp.c_str(), &now) == 0 && now.st_dev == r.made.st_dev &&
                        now.st_ino == r.made.st_ino)) {
    Sys().unlink(r.temp.c_str());
  }
  r.temp.clear();
}

}  // namespace

fs::path DirectoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::string FileFault::Describe() const {
  return path + ": " + std::strerror(errno_value);
}

std::optional<FileFault> ReplaceFiles(std::span<const NewFile> files) {
  std::vector<Replacement> replacements(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    replacements[i].bytes = files[i].bytes;
    if (auto fault = FindTarget(files[i].path, replacements[i])) return fault;
  }

  const auto remove_temps = [&replacements] {
    for (Replacement& r : replacements) RemoveTemp(r);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto fault = WriteTemp(files[i].path, replacements[i])) {
      remove_temps();
      return fault;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    Replacement& r = replacements[i];
    if (Sys().rename(r.temp.c_str(), r.target.c_str()) != 0) {
      const int e = errno;
      remove_temps();
      return Fault(files[i].path, e == ENOENT ? EACCES : e);
    }
    r.temp.clear();
  }
  return std::nullopt;
}

std::optional<FileFault> ReplaceFile(const std::string& path, std::string_view bytes) {
  const NewFile file{path, bytes};
  return ReplaceFiles(std::span<const NewFile>(&file, 1));
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::optional<FileFault> fault = ReplaceFile(path, bytes);
  if (fault) error = fault->Describe();
  return !fault;
}

}  // namespace morva
