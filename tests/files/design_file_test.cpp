#include "files/design_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "design/constants.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"
#include "support/temp_dir.h"
#include "worked_example.h"

namespace morva {
namespace {

using testing::TempDir;
using testing::WorkedExample;

// The error code a call raises, 0 when it raises none.
template <typename F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

// The eleven stored values of a record, spelt exactly.
std::string Spell(const DesignRecord& r) {
  std::ostringstream out;
  out.precision(9);
  out << r.R1 << " " << r.C1 << " " << r.R2 << " " << r.KA << " " << r.KD << " " << r.KO << " "
      << r.KV << " " << r.FR << " " << r.N << " " << r.loop_type << " " << r.detector_type;
  return out.str();
}

constexpr const char* kWorkedExampleFile =
    "15000\r\n"
    "4.70000003360838D-08\r\n"
    "1000\r\n"
    "10\r\n"
    ".796000003814697\r\n"
    "100000\r\n"
    "4999999.9147092\r\n"
    "500000\r\n"
    "400\r\n"
    "0\r\n"
    "1\r\n";

TEST(DesignFileName, UpperCasesTheNameAndAddsTheExtension) {
  struct Case {
    const char* typed;
    const char* file;
  };
  const Case cases[] = {
      {"test", "TEST.MRV"},
      {"  test ", "TEST.MRV"},
      {"test.mrv", "TEST.MRV.MRV"},
      {"Loop2b", "LOOP2B.MRV"},
      {"a.b", "A.B.MRV"},
      {"designs/old/pll", "designs/old/PLL.MRV"},
      {"designs\\pll", "designs/PLL.MRV"},
      {"/abs/Dir/x", "/abs/Dir/X.MRV"},
      {".a", ".A.MRV"},
      {"-1", "-1.MRV"},
      {"\xc3\xa9", "\xc3\xa9.MRV"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesignFileName(c.typed).string(), c.file) << "typed: " << c.typed;
  }
  for (const char* bad : {"", "   ", "a*", "wh?", "x\"y", "<a>", "a|b", "dir/", "tab\there",
                          // Names with no letter or digit, "." and ".." first.
                          ".", "..", "...", "dir/..", "-", "_."}) {
    EXPECT_EQ(CodeOf([&] { DesignFileName(bad); }), err::kBadFileNameDialogue) << "typed: " << bad;
  }
}

TEST(DesignFileText, WritesTheElevenLinesExactly) {
  EXPECT_EQ(DesignFileText(CollectDesignValues(WorkedExample())), kWorkedExampleFile);

  DesignRecord passive = WorkedExample();
  passive.loop_type = kPassiveLoop;
  passive.KO = 1;
  passive.detector_type = 5;
  passive.KD = -2.5f;
  passive.R1 = 1e20f;
  std::istringstream lines(DesignFileText(CollectDesignValues(passive)));
  std::vector<std::string> line(11);
  for (auto& l : line) std::getline(lines, l);
  EXPECT_EQ(line[0], "1.00000002004088D+20\r");
  EXPECT_EQ(line[4], "-2.5\r");
  EXPECT_EQ(line[5], "1\r");
  EXPECT_EQ(line[9], "1\r");
  EXPECT_EQ(line[10], "5\r");
}

TEST(DesignFile, SavedDesignLoadsBackTheSameValues) {
  TempDir dir;
  const DesignRecord saved = WorkedExample();
  EXPECT_EQ(WriteDesignFile(saved, dir.Typed("test")), dir / "TEST.MRV");
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);

  DesignRecord loaded;
  DesignFlags flags;
  ReadDesignFile(loaded, flags, dir.Typed("test"));
  EXPECT_EQ(Spell(loaded), Spell(saved));
  EXPECT_EQ(loaded.KV / (2 * PI), saved.KV / (2 * PI));  // the same Hz/V value
  EXPECT_EQ(flags.loaded_from_file, 1);
  EXPECT_NEAR(loaded.FN, 4739.44, 0.01);  // the components were analysed
  EXPECT_NEAR(loaded.DF, 0.6998, 0.0001);
}

TEST(DesignFile, WrittenFormsLoadAlike) {
  const char* const texts[] = {
      kWorkedExampleFile,
      "15000\r\n4.7E-08\r\n1000\r\n10\r\n.796\r\n100000\r\n4999999.9147092\r\n500000\r\n"
      "400\r\n0\r\n1\r\n",
      "15000\n4.7D-08\n1000\n10\n0.796\n1E5\n4999999.9147092\n5d5\n400\n0\n1",
      "15000,4.7e-8,1000,10,.796,100000,4999999.9147092,500000,400,0,1\r\n",
      "  15000 , 47d-9 ,1000, 10 .796\t100000,\r\n4999999.9147092 500000 400 0 1 notes",
  };
  DesignRecord reference;
  DesignFlags flags;
  std::istringstream in(kWorkedExampleFile);
  StoreDesignValues(ParseDesignFile(in), reference);
  for (const char* text : texts) {
    TempDir dir;
    dir.Write("TEST.MRV", text);
    DesignRecord loaded;
    ReadDesignFile(loaded, flags, dir.Typed("test"));
    EXPECT_EQ(Spell(loaded), Spell(reference)) << "file: " << text;
  }
}

TEST(DesignFile, LoadFindsTheNameIgnoringCase) {
  TempDir dir;
  dir.Write("test.mrv", kWorkedExampleFile);
  DesignRecord loaded;
  DesignFlags flags;
  ReadDesignFile(loaded, flags, dir.Typed("Test"));
  EXPECT_EQ(loaded.R1, 15000);
  // The exact upper-cased name comes first.
  dir.Write("TEST.MRV", std::string("22000") + (kWorkedExampleFile + 5));
  ReadDesignFile(loaded, flags, dir.Typed("test"));
  EXPECT_EQ(loaded.R1, 22000);
}

TEST(DesignFile, FailedLoadLeavesTheRecordAlone) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    int code;
  };
  const Case cases[] = {
      {"missing file", nullptr, err::kFileNotFound},
      {"empty file", "", err::kInputPastEnd},
      {"ten numbers", "15000\r\n4.7E-08\r\n1000\r\n10\r\n.796\r\n1E5\r\n5E6\r\n5E5\r\n400\r\n0\r\n",
       err::kInputPastEnd},
      {"a word", "15000\r\n4.7E-08\r\n1000\r\n10\r\nabc\r\n1\r\n1\r\n1\r\n1\r\n0\r\n1\r\n",
       err::kIncorrectData},
      {"empty field", "15000,4.7E-08,,10,.796,1,1,1,1,0,1", err::kIncorrectData},
      {"too large for the record", "1D39,4.7E-08,1000,10,.796,1,1,1,1,0,1", err::kOverflow},
      {"KV too large in rad/s/V", "1,1,1,1,1,1,1E38,1,1,0,1", err::kOverflow},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.text) dir.Write("BAD.MRV", c.text);
    DesignRecord record = WorkedExample();
    DesignFlags flags;
    EXPECT_EQ(CodeOf([&] { ReadDesignFile(record, flags, dir.Typed("bad")); }), c.code) << c.what;
    EXPECT_EQ(Spell(record), Spell(WorkedExample())) << c.what;
    EXPECT_EQ(record.FN, WorkedExample().FN) << c.what;
    EXPECT_EQ(flags.loaded_from_file, 0) << c.what;
  }
}

TEST(DesignFile, LoadFailsOnPaths) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SUB.MRV");
  DesignRecord record;
  DesignFlags flags;
  EXPECT_EQ(CodeOf([&] { ReadDesignFile(record, flags, dir.Typed("nodir/test")); }),
            err::kPathNotFound);
  EXPECT_EQ(CodeOf([&] { ReadDesignFile(record, flags, dir.Typed("sub")); }), err::kPathFileAccess);
  EXPECT_EQ(CodeOf([&] { ReadDesignFile(record, flags, dir.Typed("a*")); }),
            err::kBadFileNameDialogue);
}

// The limit the README names: a design file of 1 MiB loads (nothing after
// the eleventh number is read), one byte more is 75.
TEST(DesignFile, LoadRefusesFilesOverOneMebibyte) {
  TempDir dir;
  std::string text = kWorkedExampleFile;
  text.resize(1 << 20, ' ');
  dir.Write("BIG.MRV", text);
  dir.Write("HUGE.MRV", text + " ");
  DesignRecord record;
  DesignFlags flags;
  ReadDesignFile(record, flags, dir.Typed("big"));
  EXPECT_EQ(Spell(record), Spell(WorkedExample()));
  EXPECT_EQ(CodeOf([&] { ReadDesignFile(record, flags, dir.Typed("huge")); }),
            err::kPathFileAccess);
}

TEST(DesignFile, SaveReplacesTheOldFileWithoutAsking) {
  TempDir dir;
  dir.Write("TEST.MRV", "an older design that is much longer than the new one will be\r\n");
  ::chmod((dir / "TEST.MRV").c_str(), 0640);
  WriteDesignFile(WorkedExample(), dir.Typed("TeSt"));
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);
  EXPECT_EQ(dir.Listing(), "TEST.MRV");  // nothing left beside it
  struct stat st {};
  ASSERT_EQ(::stat((dir / "TEST.MRV").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(DesignFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string old = "the old design\r\n";
  std::filesystem::create_directory(dir / "SUB.MRV");
  dir.Write("TEST.MRV", old);
  const DesignRecord record = WorkedExample();
  struct Case {
    const char* typed;
    int code;
  };
  const Case cases[] = {
      {"nodir/test", err::kPathNotFound},
      {"TEST.MRV/test", err::kPathNotFound},  // a file where a directory should be
      {"sub", err::kPathFileAccess},          // a directory of that name
      {"bad?name", err::kBadFileNameDialogue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { WriteDesignFile(record, dir.Typed(c.typed)); }), c.code) << c.typed;
  }
  if (::geteuid() != 0) {  // permissions do not stop the super-user
    ::chmod((dir / "TEST.MRV").c_str(), 0444);
    EXPECT_EQ(CodeOf([&] { WriteDesignFile(record, dir.Typed("test")); }), err::kPathFileAccess);
    ::chmod((dir / "TEST.MRV").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_EQ(CodeOf([&] { WriteDesignFile(record, dir.Typed("test")); }), err::kPathFileAccess);
    ::chmod(dir.path().c_str(), 0755);
  }
  EXPECT_EQ(dir.Read("TEST.MRV"), old);
  EXPECT_EQ(dir.Listing(), "SUB.MRV TEST.MRV");
}

TEST(DesignFile, LongestNamesSaveAndLoad) {
  // 251 letters and ".MRV" make the longest name a folder entry can have.
  TempDir dir;
  const std::string longest(251, 'a');
  const auto file = WriteDesignFile(WorkedExample(), dir.Typed(longest));
  EXPECT_EQ(file.filename().string(), std::string(251, 'A') + ".MRV");
  EXPECT_EQ(dir.Read(file.filename().string()), kWorkedExampleFile);
  DesignRecord loaded;
  DesignFlags flags;
  ReadDesignFile(loaded, flags, dir.Typed(longest));
  EXPECT_EQ(Spell(loaded), Spell(WorkedExample()));
  // One letter more is no name this machine can hold.
  EXPECT_EQ(CodeOf([&] { WriteDesignFile(WorkedExample(), dir.Typed(longest + "a")); }),
            err::kBadFileNameDialogue);
  EXPECT_EQ(dir.Listing(), file.filename().string());
}

TEST(DesignFile, SaveIntoAFolderThatTakesNoFiles) {
  // The process table is a folder in which not even the super-user can
  // create a file: it exists, so this is no missing path.
  if (!std::filesystem::is_directory("/proc/self")) GTEST_SKIP() << "no process table";
  EXPECT_EQ(CodeOf([] { WriteDesignFile(WorkedExample(), "/proc/test"); }), err::kPathFileAccess);
  EXPECT_FALSE(std::filesystem::exists("/proc/TEST.MRV"));
}

TEST(ReplaceDesignFile, DiskFullHalfWayKeepsTheOldFile) {
  struct Case {
    const char* what;
    int fail_errno;  // 0: the write call writes nothing and reports no error
    int code;
  };
  const Case cases[] = {
      {"disk full", ENOSPC, err::kDiskFull},
      {"quota", EDQUOT, err::kDiskFull},
      {"device fault", EIO, err::kDeviceIoError},
      {"nothing written", 0, err::kDiskFull},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("TEST.MRV", "old\r\n");
    int calls = 0;
    SystemCalls half_way;
    half_way.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (++calls == 1) return ::write(fd, bytes, count / 2);
      if (c.fail_errno == 0) return 0;
      errno = c.fail_errno;
      return -1;
    };
    const ScopedSystemCalls in_place(half_way);
    EXPECT_EQ(CodeOf([&] { ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile); }), c.code)
        << c.what;
    EXPECT_EQ(dir.Read("TEST.MRV"), "old\r\n") << c.what;
    EXPECT_EQ(dir.Listing(), "TEST.MRV") << c.what;
  }
}

TEST(ReplaceDesignFile, ShortWritesAndInterruptionsStillWriteEverything) {
  TempDir dir;
  int calls = 0;
  SystemCalls trickle;
  trickle.write = [&](int fd, const void* bytes, std::size_t) -> ssize_t {
    if (++calls % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, bytes, 1);
  };
  const ScopedSystemCalls in_place(trickle);
  ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile);
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A save killed half-way leaves its hidden file; a later save in that
// folder removes no file it did not make itself, leftovers of killed saves
// and a user's own files named like them alike.
TEST(ReplaceDesignFile, LeavesTheHiddenFilesOfOtherSavesAlone) {
  TempDir dir;
  const std::string ended = std::to_string(EndedProcess());
  const std::string own = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  const std::string files[] = {
      ".morva-" + ended + "-0.tmp",
      ".morva-" + ended + "-17.tmp",
      ".morva-" + own + "-3.tmp",
      ".morva-" + running + "-0.tmp",
      ".morva-" + ended + "-0.tmp.bak",
      ".morva-" + ended + ".tmp",
      ".morva-x" + ended + "-0.tmp",
      ".morva--0.tmp",
      ".morva-0-0.tmp",
      "morva-" + ended + "-0.tmp",
      ".morva-999999-0.tmp",
      "OTHER.MRV",
  };
  for (const std::string& name : files) dir.Write(name, "half a design");
  std::filesystem::create_directory(dir / (".morva-" + ended + "-5.tmp"));

  ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile);
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);
  for (const std::string& name : files) EXPECT_EQ(dir.Read(name), "half a design") << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / (".morva-" + ended + "-5.tmp")));
}

// The calls of a save as it makes them, with a file that seems to belong to
// someone else: the old file's owner and group are what `lstat` says.
struct OwnedElsewhere {
  static constexpr uid_t kOwner = 4242;
  static constexpr gid_t kGroup = 4343;
  std::vector<std::string> calls;
  int chown_errno = 0;  // what fchown fails with, 0 when it works
  SystemCalls Calls() {
    SystemCalls c;
    c.lstat = [](const char* path, struct stat* info) {
      const int result = ::lstat(path, info);
      if (result == 0 && S_ISREG(info->st_mode)) {
        info->st_uid = kOwner;
        info->st_gid = kGroup;
      }
      return result;
    };
    c.fchown = [this](int, uid_t owner, gid_t group) {
      calls.push_back("fchown " + std::to_string(owner) + " " + std::to_string(group));
      if (chown_errno == 0) return 0;
      errno = chown_errno;
      return -1;
    };
    c.fchmod = [this](int fd, mode_t mode) {
      calls.push_back("fchmod");
      return ::fchmod(fd, mode);
    };
    c.rename = [this](const char* from, const char* to) {
      calls.push_back("rename");
      return ::rename(from, to);
    };
    return c;
  }
};

// The new file takes the old one's owner and group, then its permissions,
// before it replaces it; when it cannot, the save fails rather than change
// who may read the design, and the old file stays.
TEST(ReplaceDesignFile, NewFileTakesTheOldOwnerGroupAndPermissions) {
  TempDir dir;
  dir.Write("TEST.MRV", "old\r\n");
  ASSERT_EQ(::chmod((dir / "TEST.MRV").c_str(), 0640), 0);
  OwnedElsewhere owned;
  {
    const ScopedSystemCalls in_place(owned.Calls());
    ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile);
  }
  EXPECT_EQ(owned.calls, (std::vector<std::string>{"fchown 4242 4343", "fchmod", "rename"}));
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "TEST.MRV").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A file of our own keeps its owner without a change.
  OwnedElsewhere ours;
  SystemCalls plain = ours.Calls();
  plain.lstat = nullptr;
  {
    const ScopedSystemCalls in_place(plain);
    ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile);
  }
  EXPECT_EQ(ours.calls, (std::vector<std::string>{"fchmod", "rename"}));
}

TEST(ReplaceDesignFile, OwnerOrPermissionsThatCannotBeSetFailTheSave) {
  for (const char* refused : {"owner", "permissions"}) {
    TempDir dir;
    dir.Write("TEST.MRV", "old\r\n");
    OwnedElsewhere owned;
    owned.chown_errno = EPERM;
    SystemCalls calls = owned.Calls();
    if (std::string(refused) == "permissions") {
      owned.chown_errno = 0;
      calls.fchmod = [](int, mode_t) {
        errno = EPERM;
        return -1;
      };
    }
    {
      const ScopedSystemCalls in_place(calls);
      EXPECT_EQ(CodeOf([&] { ReplaceDesignFile(dir / "TEST.MRV", kWorkedExampleFile); }),
                err::kPathFileAccess)
          << refused;
    }
    EXPECT_EQ(dir.Read("TEST.MRV"), "old\r\n") << refused;
    EXPECT_EQ(dir.Listing(), "TEST.MRV") << refused;
  }
}

// A write-protected design file is 75 and stays, also for the super-user,
// for whom the seam says what permissions would say to anyone else.
TEST(ReplaceDesignFile, WriteProtectedFileStays) {
  TempDir dir;
  dir.Write("TEST.MRV", "old\r\n");
  SystemCalls protecting;
  protecting.access = [](const char*, int) {
    errno = EACCES;
    return -1;
  };
  const ScopedSystemCalls in_place(protecting);
  EXPECT_EQ(CodeOf([&] { WriteDesignFile(WorkedExample(), dir.Typed("test")); }),
            err::kPathFileAccess);
  EXPECT_EQ(dir.Read("TEST.MRV"), "old\r\n");
  EXPECT_EQ(dir.Listing(), "TEST.MRV");
}

// A name that is a link to a design file saves into that file, beside it,
// and the link stays; a link that leads nowhere or round in a loop is 75
// and stays as it is.
TEST(DesignFile, SaveWritesThroughALink) {
  TempDir dir;
  std::filesystem::create_directory(dir / "shared");
  dir.Write("shared/REAL.MRV", "old\r\n");
  std::filesystem::create_symlink("shared/REAL.MRV", dir / "LINK.MRV");
  std::filesystem::create_symlink("LINK.MRV", dir / "CHAIN.MRV");
  std::filesystem::create_symlink(dir / "shared" / "GONE.MRV", dir / "DANGLING.MRV");
  std::filesystem::create_symlink("LOOPB.MRV", dir / "LOOPA.MRV");
  std::filesystem::create_symlink("LOOPA.MRV", dir / "LOOPB.MRV");

  WriteDesignFile(WorkedExample(), dir.Typed("chain"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.MRV"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "CHAIN.MRV"));
  EXPECT_EQ(dir.Read("shared/REAL.MRV"), kWorkedExampleFile);
  EXPECT_EQ(dir.Read("LINK.MRV"), kWorkedExampleFile);

  for (const char* typed : {"dangling", "loopa"}) {
    EXPECT_EQ(CodeOf([&] { WriteDesignFile(WorkedExample(), dir.Typed(typed)); }),
              err::kPathFileAccess)
        << typed;
  }
  EXPECT_EQ(std::filesystem::read_symlink(dir / "DANGLING.MRV"), dir / "shared" / "GONE.MRV");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "LOOPA.MRV"), "LOOPB.MRV");
  EXPECT_EQ(dir.Listing(), "CHAIN.MRV DANGLING.MRV LINK.MRV LOOPA.MRV LOOPB.MRV shared");
  EXPECT_FALSE(std::filesystem::exists(dir / "shared" / "GONE.MRV"));
}

// A file with a second hard link: the save replaces the name saved to, and
// the other name keeps the design it had.
TEST(DesignFile, SaveOverAHardLinkLeavesTheOtherName) {
  TempDir dir;
  dir.Write("TEST.MRV", "old\r\n");
  std::filesystem::create_hard_link(dir / "TEST.MRV", dir / "COPY.MRV");
  WriteDesignFile(WorkedExample(), dir.Typed("test"));
  EXPECT_EQ(dir.Read("TEST.MRV"), kWorkedExampleFile);
  EXPECT_EQ(dir.Read("COPY.MRV"), "old\r\n");
}

}  // namespace
}  // namespace morva
