/*
 * Turns a file name typed in either letter case into an existing file and loads that file whole
 * into memory. OpenToRead takes its path from FindFileIgnoringCase, then opens, checks and reads
 * it through one descriptor. The descriptor is closed before any Fail that follows the open, and
 * callers parse a memory stream that holds no file open.
 */
#include "files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/replace_file.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"

namespace morva {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  struct stat st {};
  if (Sys().stat(path.c_str(), &st) == 0) return path;
  const fs::path dir = DirectoryOf(path);
  const std::string wanted = path.filename().string();
  std::vector<std::string> matches;
  std::error_code ec;
  // A listing error ends the loop without throwing; names matched before it still count.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameIgnoringCase(name, wanted)) matches.push_back(name);
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so sorting makes the choice repeatable: of "Test.mrv" and
  // "TEST.mrv", the second wins because capitals sort first.
  std::sort(matches.begin(), matches.end());
  return path.has_parent_path() ? dir / matches.front() : fs::path(matches.front());
}

std::istringstream OpenToRead(const std::filesystem::path& path) {
  // Design and configuration files are a few hundred bytes.
  constexpr off_t kMostBytes = 1 << 20;
  const auto found = FindFileIgnoringCase(path);
  if (!found) Fail(err::kFileNotFound);
  // Opened without blocking, so that a FIFO with no writer cannot hold the
  // program; then only a regular file is read.
  const int fd = Sys().open(found->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) Fail(errno == ENOENT ? err::kFileNotFound : err::kPathFileAccess);
  struct stat st {};
  // Checks the opened descriptor, not the name, so the file examined is the one read.
  if (Sys().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostBytes) {
    Sys().close(fd);
    Fail(err::kPathFileAccess);
  }
  std::string bytes;
  const bool read = ReadToEnd(fd, bytes, kMostBytes);
  Sys().close(fd);
  // The size is tested again because the file can grow after fstat.
  if (!read || bytes.size() > static_cast<std::size_t>(kMostBytes)) Fail(err::kPathFileAccess);
  return std::istringstream(std::move(bytes));
}

}  // namespace morva
