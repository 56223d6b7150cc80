#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli/commands.h"
#include "dump/screen_dump.h"
#include "dump/screen_picture.h"
#include "dump_support.h"
#include "files/config_files.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "support/cli_support.h"
#include "support/png_picture.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::DrawTestPicture;
using testing::DumpBytes;
using testing::ReadFile;
using testing::Settings;

// The plot background without a MORVA.CFG: blue.
constexpr int kBuiltInBackground = 1;

// Runs the command in a folder of its own, which holds "picture.png": the
// test picture as a headless snapshot saves it, and a MORVA.CFG with a black
// plot background, so that every colour but 0 prints.
class DumpCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrawTestPicture(video_);
    std::string error;
    ASSERT_TRUE(WritePng("picture.png", 640, 350, RenderPicture(video_), error)) << error;
    dir_.Write("MORVA.CFG", "0,7,0\n");
  }
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    std::vector<std::string> words = {"dump"};
    words.insert(words.end(), args.begin(), args.end());
    return testing::RunBatchWords(words, out_, err_);
  }

  const testing::TempDir dir_{"morva-dump-cmd"};
  const testing::InDirectory inside_{dir_.path()};
  Video video_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(DumpCommandTest, BuiltInSettingsWithoutDisplayCfg) {
  fs::remove("MORVA.CFG");
  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, DefaultDumpSettings(), kBuiltInBackground));
  EXPECT_FALSE(fs::exists("LPT1.PRN"));
}

// The plot background prints as paper: the colour of MORVA.CFG in the
// current folder as the plots draw it, the built-in blue without one, or the
// colour --background names.
TEST_F(DumpCommandTest, PlotBackgroundFromMorvaCfgOrTheCommandLine) {
  const struct {
    const char* morva_cfg;  // nullptr: none
    std::vector<std::string> args;
    int paper;
  } cases[] = {
      {nullptr, {}, 1},
      {"4,7,0\n", {}, 4},
      {"0,7,0\n", {}, 0},
      {"17.4,7,0\n", {}, 1},
      {"too short\n", {}, 1},
      {"4,7,0\n", {"--background", "0"}, 0},
      {nullptr, {"--background", "15"}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.morva_cfg ? c.morva_cfg : "no MORVA.CFG");
    fs::remove("MORVA.CFG");
    if (c.morva_cfg) dir_.Write("MORVA.CFG", c.morva_cfg);
    std::vector<std::string> args = {"picture.png", "-o", "out.prn"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, DefaultDumpSettings(), c.paper));
  }
  EXPECT_NE(DumpBytes(video_, DefaultDumpSettings(), 1), DumpBytes(video_, DefaultDumpSettings()));
  for (const char* bad : {"16", "-1", "blue"}) {
    EXPECT_EQ(Run({"picture.png", "-o", "x", "--background", bad}), 2) << bad;
    EXPECT_NE(err_.str().find("--background"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists("x"));
  }
}

TEST_F(DumpCommandTest, SettingsFromDisplayCfgOrTheNamedFile) {
  dir_.Write("DISPLAY.CFG", "3,0,3,1,1,0,0,0,639,349\n");
  dir_.Write("other.cfg", "1\n0\n7\n1.5\n2\n1\n1\n1\n300\n200\n");
  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, Settings(3, 3)));

  DumpSettings other = Settings(1, 7);
  other.XScale = 1.5f;
  other.YScale = 2;
  other.InvertDots = 1;
  other.RotateImage = 1;
  other.NoFormFeed = 1;
  other.ScreenMaxX = 300;
  other.ScreenMaxY = 200;
  ASSERT_EQ(Run({"--config", "other.cfg", "picture.png", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, other));
}

// A picture saved as 8-bit RGB, as snapshots were once written, prints as
// the palette picture of the same screen does.
TEST_F(DumpCommandTest, ReadsRgbPicturesToo) {
  std::string error;
  ASSERT_TRUE(
      testing::WritePicture("rgb.png", 640, 350, RenderPicture(video_), PNG_FORMAT_RGB, error))
      << error;
  ASSERT_EQ(Run({"rgb.png", "-o", "rgb.prn"}), 0) << err_.str();
  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("rgb.prn"), ReadFile("out.prn"));
  EXPECT_EQ(ReadFile("rgb.prn"), DumpBytes(video_, DefaultDumpSettings()));
}

// Without -o the bytes go to the printer port the settings name; -o makes a
// fresh file each time.
TEST_F(DumpCommandTest, PrinterPortOrOutputFile) {
  dir_.Write("DISPLAY.CFG", "5 1 2 1 1 0 0 0 639 349");
  DumpSettings s = Settings(5, 2);
  s.PrinterPort = 1;
  ASSERT_EQ(Run({"picture.png"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("LPT2.PRN"), DumpBytes(video_, s));
  EXPECT_FALSE(fs::exists("LPT1.PRN"));

  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0);
  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0);
  EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, s));

  // With -o the port does not matter, not even one that names no printer.
  dir_.Write("DISPLAY.CFG", "5 9 2 1 1 0 0 0 639 349");
  ASSERT_EQ(Run({"picture.png", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("out.prn"), DumpBytes(video_, s));
}

TEST_F(DumpCommandTest, RefusedInputsSayOneLine) {
  std::string error;
  ASSERT_TRUE(WritePng("small.png", 320, 200, std::vector<std::uint32_t>(320 * 200), error));
  dir_.Write("text.png", "not a picture at all\n");
  dir_.Write("bad_scale.cfg", "0,0,0,0,1,0,0,0,639,349");
  dir_.Write("bad_port.cfg", "0,2,0,1,1,0,0,0,639,349");
  fs::create_directory("folder.png");
  ASSERT_EQ(::mkfifo("fifo.png", 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{}, 2, "missing PICTURE"},
      {{"picture.png", "--colour"}, 2, "--colour"},
      {{"picture.png", "-o"}, 2, "-o"},
      {{"picture.png", "--config"}, 2, "--config"},
      {{"picture.png", "picture.png"}, 2, "unexpected argument picture.png"},
      // A picture that cannot be read fails as a design file that cannot
      // be loaded does.
      {{"small.png"}, 3, "morva: error 2: Incorrect Data Entry or Missing Data\n"},
      {{"text.png"}, 3, "morva: error 2: Incorrect Data Entry or Missing Data\n"},
      {{"missing.png"}, 3, "morva: error 53: File not Found\n"},
      {{"no/such/folder/picture.png"}, 3, "morva: error 76: Path not Found\n"},
      {{"folder.png"}, 3, "morva: error 75: Path/File Access Error\n"},
      {{"fifo.png"}, 3, "morva: error 75: Path/File Access Error\n"},
      // A name that is none, or one no file can have, is a bad name, as
      // it is for a design file and for -o.
      {{""}, 3, "morva: error 64: No Name Specified\n"},
      {{std::string(5000, 'p')}, 3, "morva: error 64: No Name Specified\n"},
      {{"picture.png", "-o", ""}, 3, "morva: error 64: No Name Specified\n"},
      {{"picture.png", "-o", std::string(5000, 'o')}, 3, "morva: error 64: No Name Specified\n"},
      // A folder named as the output is no printer port: it fails as it
      // does for plot -o.
      {{"picture.png", "-o", "folder.png"}, 3, "morva: error 75: Path/File Access Error\n"},
      {{"picture.png", "--config", "none.cfg", "-o", "x"}, 3, "error 53"},
      {{"picture.png", "--config", "bad_scale.cfg", "-o", "x"}, 3, "error 5"},
      {{"picture.png", "--config", "bad_port.cfg"}, 3, "error 68"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(c.args), c.status);
    const std::string said = err_.str();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("LPT1.PRN"));
    EXPECT_FALSE(fs::exists("LPT3.PRN"));
  }
}

// Scales near the largest the settings allow would print over a hundred
// megabytes: refused at once, in one line, before anything is written. A
// large dump within the bound still prints.
TEST_F(DumpCommandTest, OutputBeyondItsBoundIsRefused) {
  dir_.Write("huge.cfg", "3,0,3,51,93,0,0,0,639,349");
  dir_.Write("big.cfg", "1,0,7,4,4,0,0,0,639,349");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"picture.png", "--config", "huge.cfg", "-o", "x"}), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::string said = err_.str();
  EXPECT_EQ(said,
            "morva: dump: the settings would print 133064417 bytes, more than the 16777216 a "
            "batch dump writes; lower XScale or YScale\n");
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists("LPT1.PRN"));

  ASSERT_EQ(Run({"picture.png", "--config", "big.cfg", "-o", "out.prn"}), 0) << err_.str();
  EXPECT_EQ(ReadFile("out.prn").size(), DumpStreamBytes(ReadNamedDisplayConfig("big.cfg")));
}

// -o naming a FIFO: the printer behind it gets the whole dump in one
// opening, and nothing waits for a reader to empty it first.
TEST_F(DumpCommandTest, OutputToAFifo) {
  const testing::Watchdog watchdog(60);
  fs::remove("MORVA.CFG");
  ASSERT_EQ(::mkfifo("printer", 0644), 0);
  std::string printed;
  std::thread printer([&printed] {
    const int fd = ::open("printer", O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    ::close(fd);
  });
  EXPECT_EQ(Run({"picture.png", "-o", "printer"}), 0) << err_.str();
  printer.join();
  EXPECT_EQ(printed, DumpBytes(video_, DefaultDumpSettings(), kBuiltInBackground));
}

TEST(ScreenPicture, NearestEgaColour) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NearestEgaColour(kEgaPalette[i]), i) << i;
  const std::pair<std::uint32_t, int> near[] = {
      {0x0000A0, 1},  {0x101010, 0}, {0x606060, 8}, {0xF0F0F0, 15},
      {0xFFFF00, 14}, {0xB06000, 6}, {0xC0C0C0, 7}, {0x00FF00, 2},
  };
  for (const auto& [rgb, colour] : near)
    EXPECT_EQ(NearestEgaColour(rgb), colour) << std::hex << rgb;
}

// A picture in other shades lands on the nearest colours; the screen's
// viewport does not clip it.
TEST(ScreenPicture, ReadsOffPaletteShades) {
  const testing::TempDir dir("morva-dump-shades");
  const fs::path path = dir / "shades.png";
  std::vector<std::uint32_t> pixels(640 * 350, 0x0000A0);
  pixels[0] = 0xF0F0F0;
  pixels[640 * 350 - 1] = 0x606060;
  std::string error;
  ASSERT_TRUE(WritePng(path.string(), 640, 350, pixels, error)) << error;
  Video video;
  video.SetGraphicsMode();
  video.Graphics().SetViewport(10, 10, 20, 20);
  ASSERT_TRUE(ReadScreenPicture(path.string(), video.Graphics(), error)) << error;
  EXPECT_EQ(video.Graphics().GetPixel(0, 0), 15);
  EXPECT_EQ(video.Graphics().GetPixel(639, 349), 8);
  EXPECT_EQ(video.Graphics().GetPixel(300, 100), 1);
}

}  // namespace
}  // namespace morva
