/*
 * Answers questions about the current directory: which entries match a mask, what its path is and
 * how much space is left. The listing passes each name through the mask matcher before it looks up
 * the type. File system errors come back as empty or shortened results.
 */
#include "platform/file_listing.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace morva {

namespace {

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) noexcept {
  // Greedy matching with one point to go back to: the last "*" seen and the
  // place in the name it has swallowed up to. Linear in practice, never
  // recursive.
  std::size_t n = 0, m = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more character and retries after it: with "*.MRV" and
      // "A.B.MRV" the first dot matches, "B" then fails against "M", and matching restarts at "B".
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<ListedFile> ListMatchingFiles(std::string_view mask) {
  namespace fs = std::filesystem;
  std::vector<ListedFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!MatchesMask(name, mask)) continue;
    // A code of its own keeps a failed type lookup, as on a dangling link, from ending the loop;
    // such an entry is listed as no folder.
    std::error_code type_ec;
    const bool is_directory = it->is_directory(type_ec);
    files.push_back({std::move(name), is_directory});
  }
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
}

std::optional<std::uint64_t> FreeDiskBytes() {
  struct statvfs disk {};
  if (::statvfs(".", &disk) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(disk.f_bavail) * static_cast<std::uint64_t>(disk.f_frsize);
}

}  // namespace morva
