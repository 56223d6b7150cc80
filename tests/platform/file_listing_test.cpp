/*
 * Checks name masks on plain strings first, then directory listings built on such masks, and last
 * the current folder and its free space. The listing takes no folder argument, so those tests
 * build a temporary folder and enter it before they ask.
 */
#include "platform/file_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::InDirectory;
using testing::TempDir;

// A star takes a run of characters, even an empty one, a question mark takes exactly one, and the
// mask must cover the whole name. In TST.MRV against T?ST.*, the mark takes S and the mask's S
// then meets T, so it fails.
TEST(FileListing, MaskMatchesAsOnADosDisk) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"TEST.MRV", "*.MRV", true},
      {"test.mrv", "*.MRV", true},  // letters in either case
      {"Test.Mrv", "*.mrv", true},
      {"A.B.MRV", "*.MRV", true},
      {".MRV", "*.MRV", true},
      {"MRV", "*.MRV", false},
      {"TEST.MRVX", "*.MRV", false},
      {"TEST.MRV.BAK", "*.MRV", false},
      {"TESTMRV", "*.MRV", false},
      {"TEST.MRV", "T?ST.*", true},
      {"TST.MRV", "T?ST.*", false},
      {"", "*", true},
      {"", "?", false},
      {"aXbYc", "a*b*c", true},
      {"aXbYcZ", "a*b*c", false},
      {"abcbc", "*bc", true},  // the star has to give back what it took
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*pi*x", false},
      {"ab", "ab**", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
  }
}

TEST(FileListing, MatchingEntriesSortedWithTheirKind) {
  const TempDir dir;
  dir.Write("ZED.MRV", "");
  dir.Write("ALPHA.MRV", "");
  dir.Write("lower.mrv", "");
  dir.Write("NOTES.TXT", "");
  dir.Write("TEST.MRV.BAK", "");
  std::filesystem::create_directory(dir / "X.MRV");
  std::filesystem::create_directory(dir / "FOLDER");
  std::filesystem::create_directory_symlink(dir / "FOLDER", dir / "LINK.MRV");
  // The link's target doesn't exist; the entry is still listed, as something other than a folder.
  std::filesystem::create_symlink(dir / "GONE", dir / "BROKEN.MRV");
  const InDirectory here(dir.path());
  // Order is by byte value, so ZED (0x5A) comes before lower (0x6C). FOLDER is left out by its
  // name.
  const std::vector<ListedFile> want = {{"ALPHA.MRV", false}, {"BROKEN.MRV", false},
                                        {"LINK.MRV", true},   {"X.MRV", true},
                                        {"ZED.MRV", false},   {"lower.mrv", false}};
  EXPECT_EQ(ListMatchingFiles("*.MRV"), want);
  EXPECT_TRUE(ListMatchingFiles("*.DOC").empty());
}

TEST(FileListing, CurrentDirectoryAndItsDisk) {
  const TempDir dir;
  const InDirectory here(dir.path());
  // The temporary path may run through symbolic links, so it is resolved before comparing.
  EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(dir.path()).string());
  const auto free = FreeDiskBytes();
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);  // a temporary folder is on a disk with room left
}

TEST(FileListing, DirectoryRemovedUnderTheProgram) {
  const TempDir dir;
  std::filesystem::create_directory(dir / "GONE");
  const InDirectory here(dir / "GONE");
  // The process still stands in the removed folder, so its path can't be found; the answers are
  // empty instead of an error.
  std::filesystem::remove(dir / "GONE");
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_TRUE(ListMatchingFiles("*").empty());
}

}  // namespace
}  // namespace morva
