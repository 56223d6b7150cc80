// Replacing a file through its hidden new file: who may open that file
// while it is written, and which files of the folder a replacement may
// touch besides its own.

#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::TempDir;

constexpr std::string_view kDesign = "15000\r\n4.70000003360838D-08\r\n1000\r\n";

// "" when the file was replaced, else why not.
std::string Replace(const std::filesystem::path& path, std::string_view bytes) {
  const std::optional<FileFault> fault = ReplaceFile(path.string(), bytes);
  return fault ? fault->Describe() : "";
}

bool IsHiddenNewFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.starts_with(".morva-") && name.ends_with(".tmp");
}

mode_t PermissionsOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

// Sets the file-creation mask while it lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(before_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t before_;
};

// The permissions each hidden file had the moment it was made, and when its
// first bytes went in.
struct HiddenFileLog {
  std::vector<mode_t> at_creation;
  std::vector<mode_t> at_first_write;
  std::set<int> unwritten;  // hidden files open and not yet written
  SystemCalls Calls() {
    SystemCalls calls;
    calls.open = [this](const char* path, int flags, mode_t mode) {
      const int fd = ::open(path, flags, mode);
      if (fd >= 0 && IsHiddenNewFile(path)) {
        at_creation.push_back(PermissionsOf(path));
        unwritten.insert(fd);
      }
      return fd;
    };
    calls.write = [this](int fd, const void* bytes, std::size_t count) {
      if (unwritten.erase(fd) > 0) {
        struct stat st {};
        ::fstat(fd, &st);
        at_first_write.push_back(st.st_mode & 07777);
      }
      return ::write(fd, bytes, count);
    };
    return calls;
  }
};

// A design only its owner may read is never readable by anyone else, not
// even for the moment between the new file's making and its taking the old
// file's permissions; a new design is made as any new file is.
TEST(ReplaceFile, HiddenFileIsNeverMoreOpenThanTheFileItReplaces) {
  const ScopedUmask mask(022);
  const struct {
    const char* what;
    mode_t old_mode;  // 0: no old file
    mode_t wanted;
  } cases[] = {
      {"private design", 0600, 0600},
      {"owner-only, read-only for the group", 0640, 0640},
      {"new design", 0, 0644},
  };
  for (const auto& c : cases) {
    const TempDir dir("morva-replace");
    const std::filesystem::path path = dir / "TEST.MRV";
    if (c.old_mode != 0) {
      dir.Write("TEST.MRV", "old\r\n");
      ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    }
    HiddenFileLog log;
    {
      const ScopedSystemCalls in_place(log.Calls());
      ASSERT_EQ(Replace(path, kDesign), "") << c.what;
    }
    ASSERT_EQ(log.at_creation.size(), 1u) << c.what;
    ASSERT_EQ(log.at_first_write.size(), 1u) << c.what;
    const mode_t others = c.old_mode == 0 ? 0 : 077 & ~c.old_mode;
    EXPECT_EQ(log.at_creation[0] & others, 0u) << c.what << ": the hidden file as it was made";
    EXPECT_EQ(log.at_first_write[0], c.wanted) << c.what << ": when its first bytes went in";
    EXPECT_EQ(PermissionsOf(path), c.wanted) << c.what;
    EXPECT_EQ(dir.Read("TEST.MRV"), kDesign) << c.what;
  }
}

// Whether a user who is not the owner can open `path` for reading, tried
// by a child process that takes that user's identity.
bool OpensAsAnotherUser(const std::string& path, uid_t user) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::_exit(fd >= 0 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Another user watching the folder tries to open the hidden file of a save
// of a private design at each step of the save: right after it is made,
// and when the design's bytes go in. Only the super-user can be another
// user for a moment; for anyone else the test above says the same through
// the permissions.
TEST(ReplaceFile, AnotherUserCannotOpenTheHiddenFileOfAPrivateDesign) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user to act as another user";
  constexpr uid_t kNobody = 65534;
  const ScopedUmask mask(022);
  const TempDir dir("morva-replace");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::filesystem::path path = dir / "TEST.MRV";
  dir.Write("TEST.MRV", "old\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // The watcher can read a file the folder's permissions let it read.
  dir.Write("OPEN.MRV", "open\r\n");
  ASSERT_EQ(::chmod((dir / "OPEN.MRV").c_str(), 0644), 0);
  if (!OpensAsAnotherUser((dir / "OPEN.MRV").string(), kNobody)) {
    GTEST_SKIP() << "the other user cannot reach the folder";
  }

  std::vector<std::string> opened;
  std::string hidden;
  SystemCalls watched;
  watched.open = [&](const char* name, int flags, mode_t mode) {
    const int fd = ::open(name, flags, mode);
    if (fd >= 0 && IsHiddenNewFile(name)) {
      hidden = name;
      if (OpensAsAnotherUser(hidden, kNobody)) opened.push_back("as it was made");
    }
    return fd;
  };
  watched.write = [&](int fd, const void* bytes, std::size_t count) {
    const ssize_t n = ::write(fd, bytes, count);
    if (!hidden.empty() && OpensAsAnotherUser(hidden, kNobody)) {
      opened.push_back("with its bytes in");
    }
    return n;
  };
  {
    const ScopedSystemCalls in_place(watched);
    ASSERT_EQ(Replace(path, kDesign), "");
  }
  EXPECT_FALSE(hidden.empty());
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(dir.Read("TEST.MRV"), kDesign);
}

// A file the replacement did not make stays as it is, whatever its name:
// a user's own file named as the hidden files are, or the leftover of a
// replacement that was killed half-way (which may be deleted by hand).
TEST(ReplaceFile, LeavesEveryFileItDidNotMake) {
  const TempDir dir("morva-replace");
  const std::string own = std::to_string(::getpid());
  const std::string names[] = {
      ".morva-999999-0.tmp", ".morva-" + own + "-0.tmp",    ".morva-" + own + "-3.tmp",
      ".morva-1-0.tmp",      ".morva-0123456789abcdef.tmp", "OTHER.MRV",
  };
  for (const std::string& name : names) dir.Write(name, "a file of the user's");
  ASSERT_EQ(Replace(dir / "TEST.MRV", kDesign), "");
  ASSERT_EQ(Replace(dir / "TEST.MRV", kDesign), "");
  for (const std::string& name : names) {
    EXPECT_EQ(dir.Read(name), "a file of the user's") << name;
  }
  EXPECT_EQ(dir.Read("TEST.MRV"), kDesign);
}

// Names planted in the folder, as files, folders and links of every kind,
// cannot keep a save from finding a name of its own; and a name taken at
// the very moment of the save is followed by another.
TEST(ReplaceFile, NoSetOfNamesInTheFolderMakesASaveFail) {
  const TempDir dir("morva-replace");
  const std::string own = std::to_string(::getpid());
  std::filesystem::create_directory(dir / "folder");
  dir.Write("target", "target");
  for (int i = 0; i <= 1000; ++i) {
    const std::filesystem::path planted =
        dir / (".morva-" + own + "-" + std::to_string(i) + ".tmp");
    switch (i % 4) {
      case 0:
        std::filesystem::create_directory(planted);
        break;
      case 1:
        std::filesystem::create_symlink("nowhere", planted);
        break;
      case 2:
        std::filesystem::create_symlink("target", planted);
        break;
      default:
        std::filesystem::create_symlink("folder", planted);
        break;
    }
  }
  EXPECT_EQ(Replace(dir / "TEST.MRV", kDesign), "");
  EXPECT_EQ(dir.Read("TEST.MRV"), kDesign);
  EXPECT_EQ(dir.Read("target"), "target");
  std::size_t planted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    planted += IsHiddenNewFile(entry.path().string()) ? 1 : 0;
  }
  EXPECT_EQ(planted, 1001u) << "every planted name stays";

  // Names that are taken when the save tries them: each try is another name.
  std::vector<std::string> tried;
  SystemCalls taken;
  taken.open = [&](const char* name, int flags, mode_t mode) {
    if (IsHiddenNewFile(name)) {
      tried.push_back(name);
      if (tried.size() <= 20) {
        errno = EEXIST;
        return -1;
      }
    }
    return ::open(name, flags, mode);
  };
  {
    const ScopedSystemCalls in_place(taken);
    EXPECT_EQ(Replace(dir / "TEST.MRV", "again"), "");
  }
  EXPECT_EQ(dir.Read("TEST.MRV"), "again");
  EXPECT_EQ(tried.size(), 21u);
  EXPECT_EQ(std::set<std::string>(tried.begin(), tried.end()).size(), tried.size());
}

}  // namespace
}  // namespace morva
