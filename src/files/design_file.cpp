#include "files/design_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "design/number_format.h"
#include "files/file_names.h"
#include "files/number_fields.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"

namespace morva {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".MRV";
constexpr std::string_view kForbidden = "*?\"<>|";

// The run-time error of a failed file operation while saving.
[[noreturn]] void FailSaving(int errno_value) {
  switch (errno_value) {
    case ENOENT:
    case ENOTDIR:
      Fail(err::kPathNotFound);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // beyond the file size this user may write
      Fail(err::kDiskFull);
    case EIO:
      Fail(err::kDeviceIoError);
    case ENAMETOOLONG:
    case EILSEQ:  // a name the file system's encoding cannot hold
    case EINVAL:  // a character a FAT disk refuses
      Fail(err::kBadFileNameDialogue);
    default:
      Fail(err::kPathFileAccess);
  }
}

bool IsRefusedName(int errno_value) {
  return errno_value == ENAMETOOLONG || errno_value == EILSEQ || errno_value == EINVAL;
}

fs::path DirectoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

long SystemWrite(int fd, const char* bytes, std::size_t count) {
  return static_cast<long>(Sys().write(fd, bytes, count));
}

constexpr std::string_view kTempPrefix = ".morva-";
constexpr std::string_view kTempSuffix = ".tmp";

// The hidden file a save writes before it renames it over the design file.
std::string TempFileName(pid_t pid, int attempt) {
  return std::string(kTempPrefix) + std::to_string(pid) + "-" + std::to_string(attempt) +
         std::string(kTempSuffix);
}

// The process that wrote a hidden save file, when `name` is one of ours:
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

// A save killed half-way (the power failed, the process was killed) leaves
// its hidden file behind; the design file itself is whole, old or new. Such
// leftovers of our own naming are removed when their writer no longer runs:
// this process (whose saves never leave one while it runs) or a process that
// is gone. Whatever cannot be removed stays; the save goes on regardless.
void RemoveLeftoverTempFiles(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> writer = TempFileWriter(name);
    if (!writer) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = *writer == ::getpid() || (::kill(*writer, 0) != 0 && errno == ESRCH);
    if (gone) ::unlink(it->path().c_str());
  }
}

}  // namespace

fs::path DesignFileName(const std::string& typed_name) {
  // Blanks around a typed name are slips of the finger, not part of it.
  const std::size_t first = typed_name.find_first_not_of(' ');
  const std::size_t last = typed_name.find_last_not_of(' ');
  std::string text = first == std::string::npos ? "" : typed_name.substr(first, last - first + 1);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) Fail(err::kBadFileNameDialogue);
    if (c == '\\') c = '/';  // a DOS path typed out of habit
  }
  const std::size_t slash = text.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = text.substr(name_start);
  // A name needs a letter or a digit of its own: "." and ".." would make the
  // hidden files "..MRV" and "...MRV". Bytes beyond ASCII are letters of
  // code page 437 or UTF-8.
  const bool has_letter = std::any_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || std::isalnum(b);
  });
  if (!has_letter || name.find_first_of(kForbidden) != std::string::npos) {
    Fail(err::kBadFileNameDialogue);
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return fs::path(text.substr(0, name_start) + name + std::string(kExtension));
}

DesignFileValues CollectDesignValues(const DesignRecord& r) {
  return {r.R1, r.C1, r.R2,        r.KA,           r.KD, r.KO, r.KV / (2.0 * PI),
          r.FR, r.N,  r.loop_type, r.detector_type};
}

std::string DesignFileText(const DesignFileValues& values) {
  std::string text;
  for (double v : values) text += NumberText64(v) + "\r\n";
  return text;
}

DesignFileValues ParseDesignFile(std::istream& in) {
  NumberFieldReader reader(in);
  DesignFileValues values{};
  for (double& v : values) v = reader.NextNumber();
  return values;
}

void StoreDesignValues(const DesignFileValues& v, DesignRecord& record) {
  using checked::Store;
  // Every value is converted before the first one is stored.
  const float r1 = Store(v[0]), c1 = Store(v[1]), r2 = Store(v[2]), ka = Store(v[3]),
              kd = Store(v[4]), ko = Store(v[5]), kv = Store(v[6] * 2.0 * PI), fr = Store(v[7]),
              n = Store(v[8]), loop_type = Store(v[9]), detector_type = Store(v[10]);
  record.R1 = r1;
  record.C1 = c1;
  record.R2 = r2;
  record.KA = ka;
  record.KD = kd;
  record.KO = ko;
  record.KV = kv;
  record.FR = fr;
  record.N = n;
  record.loop_type = loop_type;
  record.detector_type = detector_type;
}

void ReplaceFile(const fs::path& path, std::string_view bytes, const WriteCall& write_call) {
  const fs::path dir = DirectoryOf(path);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) FailSaving(errno);
  if (!S_ISDIR(st.st_mode)) Fail(err::kPathNotFound);

  // Only a regular file is replaced: a folder, a FIFO or a device of that
  // name (or a link to one) stays as it is.
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing && (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
    Fail(err::kPathFileAccess);
  }

  RemoveLeftoverTempFiles(dir);

  // The new file is hidden beside the old one until it is complete. Its
  // name is short, so that any name the folder can hold can be saved.
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = dir / TempFileName(::getpid(), attempt);
    fd = Sys().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // The folder was there a moment ago: a folder that takes no new files
    // (as /proc answers) is an access error, not a missing path.
    if (fd < 0 && (errno != EEXIST || attempt >= 1000))
      FailSaving(errno == ENOENT ? EACCES : errno);
  }
  const auto give_up = [&](int errno_value) {
    Sys().close(fd);
    ::unlink(temp.c_str());
    FailSaving(errno_value);
  };
  // The new file takes the old one's permissions; one that cannot would
  // change who may read or write the design, so the save fails instead.
  if (replacing && Sys().fchmod(fd, old.st_mode & 07777) != 0) give_up(errno);

  const WriteCall& write_bytes = write_call ? write_call : WriteCall(SystemWrite);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = write_bytes(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) give_up(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (Sys().fsync(fd) != 0) give_up(errno);
  if (Sys().close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    FailSaving(e);
  }
  if (Sys().rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    FailSaving(e == ENOENT ? EACCES : e);
  }
}

fs::path WriteDesignFile(const DesignRecord& record, const std::string& typed_name) {
  const fs::path file = DesignFileName(typed_name);
  ReplaceFile(file, DesignFileText(CollectDesignValues(record)));
  return file;
}

void ReadDesignFile(DesignRecord& record, DesignFlags& flags, const std::string& typed_name) {
  const fs::path file = DesignFileName(typed_name);
  std::error_code ec;
  if (!fs::is_directory(DirectoryOf(file), ec)) Fail(err::kPathNotFound);
  // A name the file system refuses outright is a bad name, as it is when
  // saving, not a file that is missing.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 && IsRefusedName(errno)) Fail(err::kBadFileNameDialogue);
  std::istringstream in = OpenToRead(file);
  const DesignFileValues values = ParseDesignFile(in);
  StoreDesignValues(values, record);
  AnalyzeComponents(record);
  flags.loaded_from_file = 1;
}

}  // namespace morva
