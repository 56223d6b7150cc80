#include "platform/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "platform/system_calls.h"

namespace morva {

namespace fs = std::filesystem;

namespace {

// As many links in a row as the kernel follows before it calls it a loop.
constexpr int kMostLinks = 40;

constexpr std::string_view kTempPrefix = ".morva-";
constexpr std::string_view kTempSuffix = ".tmp";

// The hidden file written before it is renamed over the real one.
std::string TempFileName(pid_t pid, int attempt) {
  return std::string(kTempPrefix) + std::to_string(pid) + "-" + std::to_string(attempt) +
         std::string(kTempSuffix);
}

// The process that wrote a hidden file, when `name` is one of ours:
// ".morva-PID-N.tmp", both numbers in plain digits.
std::optional<pid_t> TempFileWriter(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
  name.remove_prefix(kTempPrefix.size());
  name.remove_suffix(kTempSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::string_view pid_text = name.substr(0, dash);
  if (!digits(pid_text) || !digits(name.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] =
      std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (error != std::errc{} || end != pid_text.data() + pid_text.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

// A replacement killed half-way (the power failed, the process was killed)
// leaves its hidden file behind; the real file itself is whole, old or new.
// Such leftovers of our own naming are removed when their writer no longer
// runs: this process (whose replacements never leave one while it runs) or
// a process that is gone. Whatever cannot be removed stays; the replacement
// goes on regardless.
void RemoveLeftoverTempFiles(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> writer = TempFileWriter(name);
    if (!writer) continue;
    struct stat st {};
    if (Sys().lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = *writer == ::getpid() || (::kill(*writer, 0) != 0 && errno == ESRCH);
    if (gone) Sys().unlink(it->path().c_str());
  }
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

// Writes the hidden file of one replacement.
std::optional<FileFault> WriteTemp(const fs::path& path, Replacement& r) {
  const fs::path dir = DirectoryOf(r.target);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    r.temp = dir / TempFileName(::getpid(), attempt);
    fd = Sys().open(r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // The folder was there a moment ago: a folder that takes no new files
    // (as /proc answers) is an access error, not a missing path.
    if (fd < 0 && (errno != EEXIST || attempt >= 1000)) {
      r.temp.clear();
      return Fault(path, errno == ENOENT ? EACCES : errno);
    }
  }
  std::optional<FileFault> fault;
  if (r.replacing) fault = TakeOwnerAndPermissions(fd, path, r);
  if (!fault && !WriteAll(fd, r.bytes)) fault = Fault(path, errno);
  if (!fault && Sys().fsync(fd) != 0) fault = Fault(path, errno);
  if (Sys().close(fd) != 0 && !fault) fault = Fault(path, errno);
  return fault;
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
  std::set<fs::path> dirs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    replacements[i].bytes = files[i].bytes;
    if (auto fault = FindTarget(files[i].path, replacements[i])) return fault;
    dirs.insert(DirectoryOf(replacements[i].target));
  }
  for (const fs::path& dir : dirs) RemoveLeftoverTempFiles(dir);

  const auto remove_temps = [&replacements] {
    for (Replacement& r : replacements) {
      if (!r.temp.empty()) Sys().unlink(r.temp.c_str());
      r.temp.clear();
    }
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
