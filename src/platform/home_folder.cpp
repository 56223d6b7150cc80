/*
 * Finds the folder the program works in, fills it with default settings, and shortens paths for
 * showing. HomeFolder only works out the path and creates nothing; PrepareHomeFolder makes the
 * folder and copies in what is missing. HomeFolder and PathForPeople both start from UserHome, so
 * the "~" shown stands for the same home the folder is looked for in.
 */
#include "platform/home_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/control_bytes.h"
#include "platform/program_folder.h"
#include "platform/system_calls.h"

namespace morva {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFiles[] = {"DISPLAY.CFG", "MORVA.CFG"};

// A HOME that is set and not empty wins over the password database; with neither, the path is
// empty.
fs::path UserHome() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs: a quoted path,
// absolute or starting with $HOME.
fs::path DocumentsFromUserDirs(const fs::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path dirs =
      (config && *config == '/' ? fs::path(config) : home / ".config") / "user-dirs.dirs";
  std::ifstream in(dirs);
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  // The first line that starts with the key decides, even if its value is unusable. A file that
  // cannot be opened yields no lines and so an empty path.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return {};
    const std::string value = line.substr(key.size(), end - key.size());
    // Six characters go, the slash included: joining "/Documents" to home would replace home
    // instead of extending it.
    if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
    if (!value.empty() && value[0] == '/') return value;
    return {};
  }
  return {};
}

// Where the defaults are: installed in share/morva/ of the prefix, or in
// data/ beside a build's program.
fs::path DefaultFile(const char* name) {
  const fs::path folder = ProgramFolder();
  if (folder.empty()) return {};
  // For a program in /usr/bin this tries /usr/share/morva first, then /usr/bin/data.
  for (const fs::path& place :
       {folder.parent_path() / "share" / "morva" / name, folder / "data" / name}) {
    std::error_code error;
    if (fs::is_regular_file(place, error)) return place;
  }
  return {};
}

// Writes a new file only: O_EXCL never replaces anything of that name, not
// even a link.
void CopyWhenMissing(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A source that did not open stops here, before an empty settings file is created.
  if (!in.good() && !in.eof()) return;
  const int fd = Sys().open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool whole = WriteAll(fd, bytes);
  Sys().close(fd);
  // A copy cut short would be read as a broken settings file.
  if (!whole) Sys().unlink(to.c_str());
}

}  // namespace

std::string PathForPeople(const std::string& path) {
#if defined(__EMSCRIPTEN__)
  return path;
#else
  std::error_code error;
  const fs::path full = fs::absolute(path, error).lexically_normal();
  if (error || path.empty()) return path;
  const std::string shown = full.string();
  std::string home = UserHome().lexically_normal().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" would put "~" in front of every path.
  if (home.size() < 2 || home.front() != '/') return shown;
  if (shown == home) return "~";
  // The slash test keeps a home of /home/user from matching /home/user2/x.
  if (shown.size() > home.size() && shown.compare(0, home.size(), home) == 0 &&
      shown[home.size()] == '/') {
    return "~" + shown.substr(home.size());
  }
  return shown;
#endif
}

fs::path HomeFolder() {
  const fs::path home = UserHome();
  if (home.empty()) return {};
  fs::path documents;
  if (const char* named = std::getenv("XDG_DOCUMENTS_DIR"); named && *named == '/') {
    documents = named;
  } else {
    documents = DocumentsFromUserDirs(home);
  }
  std::error_code error;
  // Only the documents folder must exist already; MORVA inside it may still be missing.
  if (!documents.empty() && fs::is_directory(documents, error)) return documents / "MORVA";
  return home / "MORVA";
}

bool PrepareHomeFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  const bool in_the_way = fs::exists(folder, ec) && !fs::is_directory(folder, ec);
  if (!in_the_way) fs::create_directories(folder, ec);
  // The folder is tested again because create_directories also returns false, without an error,
  // when it was there before.
  if (in_the_way || ec || !fs::is_directory(folder, ec)) {
    error = "cannot make the folder " + ShowControlBytes(folder.string()) + ": " +
            (in_the_way || !ec ? "a file of that name is in the way" : ec.message());
    return false;
  }
  for (const char* name : kDefaultFiles) {
    // symlink_status looks at the link itself, so even a link that leads nowhere counts as present
    // and is left alone.
    if (fs::exists(fs::symlink_status(folder / name, ec))) continue;
    if (const fs::path from = DefaultFile(name); !from.empty())
      CopyWhenMissing(from, folder / name);
  }
  return true;
}

}  // namespace morva
