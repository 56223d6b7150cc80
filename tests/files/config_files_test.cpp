/*
 * Writes small configuration files into a temporary folder, reads them back through the two config
 * readers, and compares each result as one comma-separated line of text. Neither reader reports
 * failure to the caller: a file that is missing, short or malformed gives the complete built-in
 * defaults, so the checks can only look at the values. The readers fill a struct passed by
 * reference, and several tests put odd values in it first to show that a fallback overwrites them.
 * The last test ties the copies in the source tree to those same defaults.
 */
#include "files/config_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files/number_fields.h"

#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::TempDir;

// Joins the fields in the order the file lists them, so an expected string can be laid beside the
// file text. The stream's default precision shows the two scales to six significant digits;
// smaller differences do not appear.
std::string Spell(const DumpSettings& s) {
  std::ostringstream out;
  out << s.PrinterKind << "," << s.PrinterPort << "," << s.PrinterMode << "," << s.XScale << ","
      << s.YScale << "," << s.InvertDots << "," << s.RotateImage << "," << s.NoFormFeed << ","
      << s.ScreenMaxX << "," << s.ScreenMaxY;
  return out.str();
}

// The three items print unrounded, so a background read from 1.5 stays 1.5.
std::string Spell(const ProgramConfig& c) {
  std::ostringstream out;
  out << c.plot_background << "," << c.grid_colour << "," << c.closed_loop_scaling;
  return out.str();
}

TEST(ReadDisplayConfig, StoresTheTenSettings) {
  struct Case {
    const char* text;
    const char* settings;
  };
  // Commas, line ends and blanks all separate numbers, a D exponent reads like an E, and text
  // after the tenth number is ignored. In the clamping row 40000 becomes 32767 and -40000 becomes
  // -32768, the ends of a 16-bit integer.
  const Case cases[] = {
      {"0,0,0,1,1,0,0,0,639,349", "0,0,0,1,1,0,0,0,639,349"},
      {"0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n639\r\n349\r\n", "0,0,0,1,1,0,0,0,639,349"},
      {"3, 1, 2\n1.5 2.25\n1,1,1,319,174 and a note", "3,1,2,1.5,2.25,1,1,1,319,174"},
      // The integer settings round to the nearest, an exact half to the even one.
      {"2.5,3.5,-2.5,1,1,0.5,1.5,2.4999,638.6,-0.5", "2,4,-2,1,1,0,2,2,639,0"},
      // The rounding starts from the single-precision value: 2.5000001 and
      // 3.4999999 are read as 2.5 and 3.5.
      {"2.5000001,3.4999999,0,1,1,0,0,0,639,349", "2,4,0,1,1,0,0,0,639,349"},
      // Out of range values are kept; beyond 16 bits they stay at the end.
      {"99,7,-3,0,-1,5,2,9,40000,-40000", "99,7,-3,0,-1,5,2,9,32767,-32768"},
      {"4.5E0,1D0,1d0,1e0,1E0,0,0,0,639,349", "4,1,1,1,1,0,0,0,639,349"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("DISPLAY.CFG", c.text);
    DumpSettings settings;
    ReadDisplayConfig(settings, dir / "DISPLAY.CFG");
    EXPECT_EQ(Spell(settings), c.settings) << "file: \"" << c.text << "\"";
  }
}

TEST(ReadDisplayConfig, FallsBackToTheDefaultsWithoutError) {
  // One bad field discards the whole file: the good numbers before it are not kept.
  const char* const texts[] = {
      "",                            // empty
      "0,0,0,1,1,0,0,0,639",         // nine numbers
      "0,0,0,1,abc,0,0,0,639,349",   // a word
      "0,0,0,1,,0,0,0,639,349",      // a missing field
      "0,0,0,1E39,1,0,0,0,639,349",  // beyond single precision
  };
  for (const char* text : texts) {
    TempDir dir;
    dir.Write("DISPLAY.CFG", text);
    DumpSettings settings;
    // A reader that left the struct untouched on failure would keep this 77 and fail the
    // comparison.
    settings.PrinterKind = 77;
    ReadDisplayConfig(settings, dir / "DISPLAY.CFG");
    EXPECT_EQ(Spell(settings), Spell(DefaultDumpSettings())) << "file: \"" << text << "\"";
  }
  TempDir dir;
  DumpSettings settings;
  ReadDisplayConfig(settings, dir / "DISPLAY.CFG");  // no such file
  EXPECT_EQ(Spell(settings), Spell(DefaultDumpSettings()));
  std::filesystem::create_directory(dir / "DISPLAY.CFG");  // not a file
  ReadDisplayConfig(settings, dir / "DISPLAY.CFG");
  EXPECT_EQ(Spell(settings), Spell(DefaultDumpSettings()));
}

TEST(ReadProgramConfig, ReadsThreeItemsOrFallsBack) {
  struct Case {
    const char* text;
    const char* items;
  };
  const Case cases[] = {
      {"1, 7, 0", "1,7,0"}, {"2\r\n14\r\n1\r\n", "2,14,1"}, {"1.5,99,5 more text", "1.5,99,5"},
      {"1,7", "1,7,0"},    // short: the defaults
      {"1,x,0", "1,7,0"},  // a word: the defaults
      {"", "1,7,0"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("MORVA.CFG", c.text);
    // Any item a fallback missed would still show as 9.
    ProgramConfig config{9, 9, 9};
    ReadProgramConfig(config, dir / "MORVA.CFG");
    EXPECT_EQ(Spell(config), c.items) << "file: \"" << c.text << "\"";
  }
}

TEST(ConfigFiles, ReadingAgainTakesAChangedFile) {
  // What a program restart does: the same call finds the new contents.
  TempDir dir;
  ProgramConfig config;
  dir.Write("MORVA.CFG", "1,7,0");
  ReadProgramConfig(config, dir / "MORVA.CFG");
  EXPECT_EQ(Spell(config), "1,7,0");
  dir.Write("MORVA.CFG", "4,15,1");
  ReadProgramConfig(config, dir / "MORVA.CFG");
  EXPECT_EQ(Spell(config), "4,15,1");
  // With the file gone, the result must be the defaults, not the 4,15,1 still held from the
  // previous read.
  std::filesystem::remove(dir / "MORVA.CFG");
  ReadProgramConfig(config, dir / "MORVA.CFG");
  EXPECT_EQ(Spell(config), "1,7,0");
}

TEST(ConfigFiles, NameMatchesIgnoringCase) {
  TempDir dir;
  dir.Write("display.cfg", "1,0,7,2,2,1,1,1,100,100");
  // These values differ from the defaults 1,7,0, so a name that failed to match would show up as a
  // fallback.
  dir.Write("Morva.Cfg", "3,4,1");
  DumpSettings settings;
  ProgramConfig config;
  ReadDisplayConfig(settings, dir / "DISPLAY.CFG");
  ReadProgramConfig(config, dir / "MORVA.CFG");
  EXPECT_EQ(Spell(settings), "1,0,7,2,2,1,1,1,100,100");
  EXPECT_EQ(Spell(config), "3,4,1");
}

TEST(ConfigFiles, ShippedCopiesHoldTheBuiltInDefaults) {
  const std::filesystem::path data = std::filesystem::path(MORVA_SOURCE_DIR) / "data";
  // Every number is really read from the copies, not fallen back to.
  for (const auto& [name, count] : {std::pair{"DISPLAY.CFG", 10}, std::pair{"MORVA.CFG", 3}}) {
    std::ifstream in(data / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    NumberFieldReader reader(in);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(reader.Next().status, FieldStatus::kNumber) << name << " number " << i + 1;
    }
  }
  // Comparing values alone could not tell a good copy from an unreadable one, since both give the
  // defaults; the field count above has to come with it.
  DumpSettings settings;
  ProgramConfig config;
  ReadDisplayConfig(settings, data / "DISPLAY.CFG");
  ReadProgramConfig(config, data / "MORVA.CFG");
  EXPECT_EQ(Spell(settings), Spell(DefaultDumpSettings()));
  EXPECT_EQ(Spell(config), Spell(DefaultProgramConfig()));
}

}  // namespace
}  // namespace morva
