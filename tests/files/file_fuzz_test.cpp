// Damaged design and configuration files: whatever the bytes, reading gives
// a design, one of its three errors, or (for the configuration) the
// defaults; never a crash or a half-stored record. Runs under the
// sanitizers with a fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "files/config_files.h"
#include "files/design_file.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

std::string Mutate(std::string text, std::mt19937& rng) {
  static const std::string alphabet =
      "0123456789+-.eEdD, \t\r\n\x1a"
      "x%";
  std::uniform_int_distribution<int> edits(1, 6);
  for (int n = edits(rng); n > 0; --n) {
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    const char c = alphabet[rng() % alphabet.size()];
    switch (rng() % 3) {
      case 0:
        text.insert(at, 1, c);
        break;
      case 1:
        if (at < text.size()) text[at] = c;
        break;
      default:
        if (at < text.size()) text.erase(at, 1 + rng() % 8);
    }
  }
  return text;
}

TEST(DamagedFiles, DesignFileGivesAValueOrItsError) {
  const std::string good =
      "15000\r\n4.70000003360838D-08\r\n1000\r\n10\r\n.796000003814697\r\n100000\r\n"
      "4999999.9147092\r\n500000\r\n400\r\n0\r\n1\r\n";
  std::mt19937 rng(1987);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = Mutate(good, rng);
    DesignRecord record;
    record.R1 = -1;
    std::istringstream in(text);
    try {
      StoreDesignValues(ParseDesignFile(in), record);
    } catch (const RunError& e) {
      EXPECT_TRUE(e.code == err::kIncorrectData || e.code == err::kInputPastEnd ||
                  e.code == err::kOverflow)
          << "code " << e.code << " for: " << text;
      EXPECT_EQ(record.R1, -1) << "record changed by: " << text;
    }
  }
}

TEST(DamagedFiles, ConfigurationNeverFails) {
  testing::TempDir dir;
  std::mt19937 rng(2024);
  for (int i = 0; i < 500; ++i) {
    const std::string text = Mutate("3,0,1,1,1,0,0,0,639,349", rng);
    dir.Write("DISPLAY.CFG", text);
    DumpSettings settings;
    EXPECT_NO_THROW(ReadDisplayConfig(settings, dir / "DISPLAY.CFG")) << text;
  }
}

}  // namespace
}  // namespace morva
