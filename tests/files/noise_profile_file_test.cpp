// Phase-noise profile files: what they may hold, and every way a file is
// refused, each naming the line.

#include "files/noise_profile_file.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/temp_dir.h"

namespace morva {
namespace {

// Six lines must give four points: the comment line and the blank line add none. The spellings are
// mixed on purpose, with comma, tab and runs of spaces as separators, both line endings, exponents
// in either case and a leading plus. In "100 , -100   # a comment" the comma and the blanks around
// it count as one separator, and the text from # on is dropped.
TEST(NoiseProfileFile, SeparatorsCommentsAndBlankLines) {
  const auto read = ParseNoiseProfile(
      "# offset, dBc/Hz\n"
      "\n"
      "10,-80\r\n"
      "100 , -100   # a comment\n"
      "1e3\t-120\n"
      "  +1E4   -130\n");
  ASSERT_TRUE(std::holds_alternative<NoiseProfile>(read));
  const NoiseProfile& p = std::get<NoiseProfile>(read);
  EXPECT_EQ(p.offset_hz, (std::vector<double>{10, 100, 1e3, 1e4}));
  EXPECT_EQ(p.dbc_per_hz, (std::vector<double>{-80, -100, -120, -130}));
}

// The bounds themselves are offsets and levels a profile may hold.
TEST(NoiseProfileFile, TheBoundsOfOffsetsAndLevelsAreTaken) {
  // Offsets have to rise, so the two offset limits stand first and last, and the levels touch both
  // +300 and -500 on the way.
  const auto read = ParseNoiseProfile("1e-9 300\n1 -500\n1e15 300\n");
  ASSERT_TRUE(std::holds_alternative<NoiseProfile>(read));
  EXPECT_EQ(std::get<NoiseProfile>(read).offset_hz, (std::vector<double>{1e-9, 1, 1e15}));
}

// A number too small for double range is 0, as on the command line: a level
// of 1e-400 dBc/Hz is one of 0 dBc/Hz, not a number that is not finite.
TEST(NoiseProfileFile, ANumberBelowDoubleRangeIsZero) {
  // 1e-310 lies below the smallest normal double but can still be held as a subnormal, so it must
  // survive and not become 0. The second level may come back as negative zero, which compares
  // equal to 0.
  const auto read = ParseNoiseProfile("10 1e-400\n100 -1e-400\n1000 1e-310\n");
  ASSERT_TRUE(std::holds_alternative<NoiseProfile>(read));
  EXPECT_EQ(std::get<NoiseProfile>(read).dbc_per_hz, (std::vector<double>{0, 0, 1e-310}));
}

TEST(NoiseProfileFile, BadFilesNameTheLine) {
  const struct {
    std::string text;
    // Counted from 1 with blank and comment lines included, so "10 -80\n\n10 -90\n" reports 3; 0
    // means the problem belongs to the file as a whole.
    int line;
    // Compared in full, so number formatting counts too: an input of 1e30 is reported as 1e+30.
    std::string problem;
  } cases[] = {
      {"", 0, "no points (offset and level lines)"},
      {"# only a comment\n\n", 0, "no points (offset and level lines)"},
      {"# one\n100 -90\n", 2, "the only point: a profile needs at least two"},
      {"offset dBc\n10 -80\n", 1,
       "wants an offset in Hz and a level in dBc/Hz, not \"offset dBc\""},
      {"10 -80\n100\n", 2, "wants an offset in Hz and a level in dBc/Hz, not \"100\""},
      {"10 -80\n100 -90 7\n", 2, "wants an offset in Hz and a level in dBc/Hz, not \"100 -90 7\""},
      {"10 -80\n100,,-90\n", 2, "wants an offset in Hz and a level in dBc/Hz, not \"100,,-90\""},
      {"10 -80\n100 -9x\n", 2, "wants an offset in Hz and a level in dBc/Hz, not \"100 -9x\""},
      {"10 -80\n100 nan\n", 2, "a level that is not a finite number: \"100 nan\""},
      {"10 -80\nNaN -90\n", 2, "an offset that is not a finite number: \"NaN -90\""},
      {"10 -80\n100 -inf\n", 2, "a level that is not a finite number: \"100 -inf\""},
      {"10 -80\n100 1e999\n", 2, "a level that is not a finite number: \"100 1e999\""},
      {"10 -80\n\n10 -90\n", 3, "the offset 10 Hz does not rise above 10 Hz of the point before"},
      {"100 -80\n10 -90\n", 2, "the offset 10 Hz does not rise above 100 Hz of the point before"},
      {"0 -80\n10 -90\n", 1, "the offset 0 Hz is not above 0"},
      {"-5 -80\n10 -90\n", 1, "the offset -5 Hz is not above 0"},
      {"10 1e30\n100 -90\n", 1, "the level 1e+30 dBc/Hz lies outside -500 to +300 dBc/Hz"},
      {"10 -80\n100 -1e30\n", 2, "the level -1e+30 dBc/Hz lies outside -500 to +300 dBc/Hz"},
      {"10 -80\n100 -500.5\n", 2, "the level -500.5 dBc/Hz lies outside -500 to +300 dBc/Hz"},
      {"10 -80\n100 300.5\n", 2, "the level 300.5 dBc/Hz lies outside -500 to +300 dBc/Hz"},
      {"1e-300 300\n1000 -100\n", 1, "the offset 1e-300 Hz lies outside 1e-9 Hz to 1e15 Hz"},
      {"9.9e-10 -80\n10 -90\n", 1, "the offset 9.9e-10 Hz lies outside 1e-9 Hz to 1e15 Hz"},
      {"10 -80\n1.1e15 -90\n", 2, "the offset 1.1e+15 Hz lies outside 1e-9 Hz to 1e15 Hz"},
      {"1e-400 -80\n10 -90\n", 1, "the offset 0 Hz is not above 0"},
      {"10 -80\n-1e999 -90\n", 2, "an offset that is not a finite number: \"-1e999 -90\""},
  };
  // Some rows fix which check wins: 1e-400 reads as 0 and is "not above 0" rather than out of
  // range, while -1e999 is "not a finite number" although it is negative as well.
  for (const auto& c : cases) {
    const auto read = ParseNoiseProfile(c.text);
    // Stops the test here if a text is accepted, because std::get on the wrong alternative would
    // throw.
    ASSERT_TRUE(std::holds_alternative<ProfileFileProblem>(read)) << c.text;
    const ProfileFileProblem& p = std::get<ProfileFileProblem>(read);
    EXPECT_EQ(p.line, c.line) << c.text;
    EXPECT_EQ(p.problem, c.problem) << c.text;
  }
}

TEST(NoiseProfileFile, FilesLargerThanAMebibyteAndOthersAreRefused) {
  testing::TempDir dir;
  const std::string big = (dir.path() / "big.txt").string();
  std::string text;
  // Each line is a valid point with a rising offset, which leaves the size as the only ground for
  // refusal. The loop ends with the first line that passes the limit.
  for (int i = 1; text.size() <= kMostProfileBytes; ++i) text += std::to_string(i) + " -100\n";
  testing::WriteFile(big, text);
  auto read = ReadNoiseProfile(big);
  ASSERT_TRUE(std::holds_alternative<ProfileFileProblem>(read));
  EXPECT_EQ(ProfileProblemText("big.txt", std::get<ProfileFileProblem>(read)),
            "big.txt: larger than 1 MiB");

  read = ReadNoiseProfile(dir.path().string());
  ASSERT_TRUE(std::holds_alternative<ProfileFileProblem>(read));
  EXPECT_EQ(std::get<ProfileFileProblem>(read).problem, "not a regular file");

  read = ReadNoiseProfile((dir.path() / "none.txt").string());
  ASSERT_TRUE(std::holds_alternative<ProfileFileProblem>(read));
  // The part after the colon is the system's own wording for ENOENT.
  EXPECT_EQ(std::get<ProfileFileProblem>(read).problem, "cannot open: No such file or directory");

  const std::string good = (dir.path() / "good.txt").string();
  testing::WriteFile(good, "10 -80\n100 -90\n");
  read = ReadNoiseProfile(good);
  ASSERT_TRUE(std::holds_alternative<NoiseProfile>(read));
  // A line other than 0 appears between the name and the problem.
  EXPECT_EQ(ProfileProblemText("f", {3, "x"}), "f line 3: x");
}

}  // namespace
}  // namespace morva
