// --home: the folder of the user's own where the desktop program works.

#include "platform/home_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system_calls.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

// Sets or removes an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string DefaultFile(const char* name) {
  return testing::ReadFile(fs::path(MORVA_SOURCE_DIR) / "data" / name);
}

// A printed file's path as a title shows it: whole, and under the home
// folder with "~" for it; only a whole folder name counts as the home.
TEST(HomeFolder, PathsForPeopleAreWholeWithATildeForHome) {
  const testing::TempDir dir("morva-home");
  const testing::InDirectory here(dir.path());
  const std::string home = (dir / "user").string();
  fs::create_directories(home + "/MORVA");
  const struct {
    const char* what;
    std::optional<std::string> home;
    std::string path;
    std::string shown;
  } cases[] = {
      {"in the home folder", home, home + "/MORVA/LPT1.PRN", "~/MORVA/LPT1.PRN"},
      {"relative, under the home", home, "user/MORVA/../MORVA/./LPT1.PRN", "~/MORVA/LPT1.PRN"},
      {"home given with a slash", home + "/", home + "/LPT2.PRN", "~/LPT2.PRN"},
      {"the home folder itself", home, home, "~"},
      {"a folder beside the home", home, home + "x/LPT1.PRN", home + "x/LPT1.PRN"},
      {"relative, outside the home", home, "LPT1.PRN", (dir / "LPT1.PRN").string()},
      {"a device", home, "/dev/usb/lp0", "/dev/usb/lp0"},
      {"a home of /", "/", "/dev/usb/lp0", "/dev/usb/lp0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv env("HOME", c.home);
    EXPECT_EQ(PathForPeople(c.path), c.shown);
  }
}

// The documents folder when it exists, named by the environment or by the
// user's user-dirs.dirs; else the home folder.
TEST(HomeFolder, DocumentsFolderWhenItExistsElseHome) {
  const testing::TempDir home("morva-home");
  fs::create_directories(home / "Documents");
  fs::create_directories(home / "Papers");
  fs::create_directories(home / "config");
  const std::string h = home.path().string();
  const struct {
    const char* name;
    std::optional<std::string> documents;  // XDG_DOCUMENTS_DIR
    std::optional<std::string> user_dirs;  // config/user-dirs.dirs
    std::string want;
  } cases[] = {
      {"nothing set", std::nullopt, std::nullopt, h + "/MORVA"},
      {"environment", h + "/Documents", std::nullopt, h + "/Documents/MORVA"},
      {"environment, folder missing", h + "/Gone", std::nullopt, h + "/MORVA"},
      {"environment, relative", "Documents", std::nullopt, h + "/MORVA"},
      {"user-dirs.dirs", std::nullopt, "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
       h + "/Papers/MORVA"},
      {"user-dirs.dirs, absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"" + h + "/Papers\"\n",
       h + "/Papers/MORVA"},
      {"user-dirs.dirs, folder missing", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
       h + "/MORVA"},
      {"environment before user-dirs.dirs", h + "/Documents",
       "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", h + "/Documents/MORVA"},
  };
  const ScopedEnv set_home("HOME", h);
  const ScopedEnv set_config("XDG_CONFIG_HOME", h + "/config");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(home / "config" / "user-dirs.dirs");
    if (c.user_dirs) home.Write("config/user-dirs.dirs", *c.user_dirs);
    const ScopedEnv set_documents("XDG_DOCUMENTS_DIR", c.documents);
    EXPECT_EQ(HomeFolder(), fs::path(c.want));
  }
}

// Made with the folders above it; the defaults copied where they are
// missing, and nothing of the user's replaced.
TEST(HomeFolder, MadeWithTheDefaultsNeverReplacingTheUsers) {
  const testing::TempDir dir("morva-home-made");
  const fs::path folder = dir / "a" / "MORVA";
  std::string error;
  ASSERT_TRUE(PrepareHomeFolder(folder, error)) << error;
  EXPECT_EQ(testing::ReadFile(folder / "DISPLAY.CFG"), DefaultFile("DISPLAY.CFG"));
  EXPECT_EQ(testing::ReadFile(folder / "MORVA.CFG"), DefaultFile("MORVA.CFG"));
  EXPECT_FALSE(DefaultFile("MORVA.CFG").empty());

  std::ofstream(folder / "MORVA.CFG") << "0,7,1 mine\n";
  fs::remove(folder / "DISPLAY.CFG");
  fs::create_symlink("elsewhere.cfg", folder / "DISPLAY.CFG");
  ASSERT_TRUE(PrepareHomeFolder(folder, error)) << error;
  EXPECT_EQ(testing::ReadFile(folder / "MORVA.CFG"), "0,7,1 mine\n");
  EXPECT_TRUE(fs::is_symlink(folder / "DISPLAY.CFG"));
  EXPECT_FALSE(fs::exists(folder / "elsewhere.cfg"));

  dir.Write("file", "in the way");
  EXPECT_FALSE(PrepareHomeFolder(dir / "file", error));
  EXPECT_NE(error.find("file"), std::string::npos) << error;
  EXPECT_NE(error.find("in the way"), std::string::npos) << error;
}

// A default copied while signals cut the writes short is copied whole; one
// that a full disk cuts short is not left behind half written, where it
// would be read as a broken settings file.
TEST(HomeFolder, DefaultsAreCopiedWholeOrNotAtAll) {
  const struct {
    const char* what;
    int errno_value;  // what every second write fails with
    bool copied;
  } cases[] = {
      {"interrupted writes", EINTR, true},
      {"a full disk", ENOSPC, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir dir("morva-home-copy");
    const fs::path folder = dir / "MORVA";
    int writes = 0;
    SystemCalls trickle;
    trickle.write = [&](int fd, const void* bytes, std::size_t) -> ssize_t {
      if (++writes % 2 == 0) {
        errno = c.errno_value;
        return -1;
      }
      return ::write(fd, bytes, 1);
    };
    std::string error;
    {
      const ScopedSystemCalls in_place(trickle);
      ASSERT_TRUE(PrepareHomeFolder(folder, error)) << error;
    }
    for (const char* name : {"DISPLAY.CFG", "MORVA.CFG"}) {
      SCOPED_TRACE(name);
      if (c.copied) {
        EXPECT_EQ(testing::ReadFile(folder / name), DefaultFile(name));
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name)));
      }
    }
  }
}

// The program with --home works in that folder: its settings and design
// files are there, while the script and the snapshots stay where the
// command line named them. Without --home the current folder stays.
TEST(HomeFolder, ProgramWorksThere) {
  const testing::TempDir dir("morva-home-run");
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "start");
  dir.Write("start/save.script",
            "F2 \"m\" \"1\"\n"
            "\"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter \"0.796\" Enter\n"
            "Enter \"10\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter\n"
            "Enter F5 \"test\" Enter snap:saved\n");
  const std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "XDG_DOCUMENTS_DIR",
                                        "XDG_CONFIG_HOME=" + (dir / "home").string()};
  const std::vector<std::string> args = {"--headless", "--script", "save.script", "--out", "shots"};
  std::vector<std::string> home_args = args;
  home_args.insert(home_args.begin(), "--home");
  ASSERT_EQ(testing::RunMorva(dir / "start", home_args, env, 60).status, 0)
      << dir.Read("start/stderr.txt");
  const fs::path folder = dir / "home" / "MORVA";
  EXPECT_TRUE(fs::exists(folder / "TEST.MRV"));
  EXPECT_EQ(testing::ReadFile(folder / "MORVA.CFG"), DefaultFile("MORVA.CFG"));
  EXPECT_TRUE(fs::exists(dir / "start" / "shots" / "saved.png"));
  EXPECT_FALSE(fs::exists(dir / "start" / "TEST.MRV"));

  ASSERT_EQ(testing::RunMorva(dir / "start", args, env, 60).status, 0);
  EXPECT_TRUE(fs::exists(dir / "start" / "TEST.MRV"));
  EXPECT_FALSE(fs::exists(dir / "start" / "MORVA.CFG"));

  // A file where the folder would be: one line, status 1, nothing run.
  fs::remove_all(folder);
  dir.Write("home/MORVA", "");
  EXPECT_EQ(testing::RunMorva(dir / "start", home_args, env, 60).status, 1);
  const std::string said = dir.Read("start/stderr.txt");
  EXPECT_EQ(said.rfind("morva: cannot make the folder ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace
}  // namespace morva
