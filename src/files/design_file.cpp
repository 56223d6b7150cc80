#include "files/design_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string_view>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/constants.h"
#include "design/number_format.h"
#include "files/file_names.h"
#include "files/number_fields.h"
#include "platform/replace_file.h"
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

void ReplaceDesignFile(const fs::path& path, std::string_view bytes) {
  if (const std::optional<FileFault> fault = ReplaceFile(path.string(), bytes)) {
    if (fault->refused) Fail(err::kPathFileAccess);
    FailSaving(fault->errno_value);
  }
}

fs::path WriteDesignFile(const DesignRecord& record, const std::string& typed_name) {
  const fs::path file = DesignFileName(typed_name);
  ReplaceDesignFile(file, DesignFileText(CollectDesignValues(record)));
  return file;
}

void ReadDesignFile(DesignRecord& record, DesignFlags& flags, const std::string& typed_name) {
  const fs::path file = DesignFileName(typed_name);
  struct stat st {};
  if (Sys().stat(DirectoryOf(file).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Fail(err::kPathNotFound);
  }
  // A name the file system refuses outright is a bad name, as it is when
  // saving, not a file that is missing.
  if (Sys().stat(file.c_str(), &st) != 0 && IsRefusedName(errno)) Fail(err::kBadFileNameDialogue);
  std::istringstream in = OpenToRead(file);
  const DesignFileValues values = ParseDesignFile(in);
  StoreDesignValues(values, record);
  AnalyzeComponents(record);
  flags.loaded_from_file = 1;
}

}  // namespace morva
