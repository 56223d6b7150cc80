#include "files/file_names.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "platform/run_error.h"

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
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  std::vector<std::string> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameIgnoringCase(name, wanted)) matches.push_back(name);
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return path.has_parent_path() ? dir / matches.front() : fs::path(matches.front());
}

std::ifstream OpenToRead(const std::filesystem::path& path) {
  const auto found = FindFileIgnoringCase(path);
  if (!found) Fail(err::kFileNotFound);
  std::error_code ec;
  if (std::filesystem::is_directory(*found, ec)) Fail(err::kPathFileAccess);
  std::ifstream in(*found, std::ios::binary);
  if (!in) Fail(err::kPathFileAccess);
  return in;
}

}  // namespace morva
