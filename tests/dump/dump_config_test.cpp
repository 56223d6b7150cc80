// `morva dump --config FILE`: the settings come from the named file, and a
// named file that cannot give all ten of them is refused rather than
// replaced by the built-in settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "dump_support.h"
#include "platform/png_writer.h"
#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

class DumpConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::DrawTestPicture(video_);
    std::string error;
    ASSERT_TRUE(WritePng("picture.png", 640, 350, RenderPicture(video_), error)) << error;
    // A black plot background: every colour but 0 prints.
    dir_.Write("MORVA.CFG", "0,7,0\n");
  }
  int Run(const std::string& config_text) {
    dir_.Write("named.cfg", config_text);
    fs::remove("out.prn");
    err_.str("");
    std::ostringstream out;
    return testing::RunBatchWords({"dump", "picture.png", "--config", "named.cfg", "-o", "out.prn"},
                                  out, err_);
  }

  const testing::TempDir dir_{"morva-dump-config"};
  const testing::InDirectory inside_{dir_.path()};
  Video video_;
  std::ostringstream err_;
};

TEST_F(DumpConfigTest, NamedFileThatCannotGiveTenSettings) {
  // A good DISPLAY.CFG beside it must not stand in for the named file.
  dir_.Write("DISPLAY.CFG", "0,0,0,1,1,0,0,0,639,349\n");
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"", "error 62"},
      {"3,0,3,1,1,0,0,0,639\n", "error 62"},
      {"3 0 3 1 1\n0 0 0\n", "error 62"},
      {"3,0,3,one,1,0,0,0,639,349\n", "error 2"},
      {"3,0,3,1,1,0,,0,639,349\n", "error 2"},
      {"3,0,3,1e39,1,0,0,0,639,349\n", "error 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(c.text), 3);
    const std::string said = err_.str();
    EXPECT_EQ(said.rfind("morva: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_FALSE(fs::exists("out.prn"));
  }
}

TEST_F(DumpConfigTest, NamedFolderIsRefused) {
  fs::create_directory("folder.cfg");
  std::ostringstream out;
  EXPECT_EQ(testing::RunBatchWords(
                {"dump", "picture.png", "--config", "folder.cfg", "-o", "out.prn"}, out, err_),
            3);
  EXPECT_NE(err_.str().find("error 75"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists("out.prn"));
}

// Ten numbers in any layout are enough; what follows them is not read.
TEST_F(DumpConfigTest, TenNumbersInAnyLayout) {
  DumpSettings want;
  want.PrinterKind = 5;
  want.PrinterMode = 2;
  want.XScale = 1;
  want.YScale = 1;
  want.ScreenMaxX = 639;
  want.ScreenMaxY = 349;
  const char* const texts[] = {
      "5,0,2,1,1,0,0,0,639,349",
      "5\n0\n2\n1\n1\n0\n0\n0\n639\n349\n",
      "  5 0 2 1.0 1E0 0 0 0 639 349 and then some words\n",
      "5,0,2,1,1,0,0,0,639,349,x,,\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Run(text), 0) << err_.str();
    EXPECT_EQ(testing::ReadFile("out.prn"), testing::DumpBytes(video_, want));
  }
}

}  // namespace
}  // namespace morva
