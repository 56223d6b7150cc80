// The program in a real window on an X server of the test's own: the bell
// sounds once and briefly (and not at all when muted), the title says where
// a print went and why the program waits, a window closed during a printer
// stall ends the program at once, and the picture fills any window size
// sharply.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "support/png_picture.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"
#include "window/x_display.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Box;
using testing::TempDir;
using testing::WindowedMorva;
using testing::XServer;

// The test values of an active loop, from the title screen to the Bode plot.
const std::string kToBodePlot =
    "F1 1 F1 Return F1 Return F1 Return F1 Return Return F1 Return F1 Return F1 Return F1 Return "
    "Escape Return";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = XServer::Missing()) GTEST_SKIP() << *missing;
    x_ = std::make_unique<XServer>(screen_.path());
    if (x_->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  TempDir screen_{"morva-x"};
  TempDir dir_{"morva-window"};
  std::unique_ptr<XServer> x_;
};

// From the first sound to the last, in seconds; 0 for silence.
double SoundingSeconds(const std::vector<std::int16_t>& samples) {
  const auto loud = [](std::int16_t s) { return s != 0; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return 0;
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  return static_cast<double>(samples.rend() - last - (first - samples.begin())) / 44100.0;
}

TEST_F(WindowTest, ARefusedKeySoundsOneShortToneUnlessMuted) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool sounds;
  } cases[] = {
      {"bell", {}, {}, true},
      {"muted", {"--mute"}, {}, false},
      // Without a sound device the bell is silent and says nothing.
      {"no sound device", {}, {"SDL_AUDIODRIVER=no-such-driver"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir("morva-window");
    WindowedMorva morva(*x_, dir.path(), c.args, c.environment);
    ASSERT_NE(morva.Window(), 0u) << dir.Read("stderr.txt");
    // Enter on the empty bandwidth field is refused with the bell, three
    // times in a row: still one short tone.
    morva.Keys("F1 1 Return Return Return");
    // Time for the tone to sound, and for any bell that would pile up after
    // it to sound too.
    if (c.sounds) testing::Eventually([&] { return SoundingSeconds(morva.Sound()) > 0; }, 10s);
    std::this_thread::sleep_for(1500ms);
    morva.Keys("Escape Escape");
    EXPECT_EQ(morva.ExitStatus(10s), 0);
    const std::vector<std::int16_t> sound = morva.Sound();
    const double sounding = SoundingSeconds(sound);
    if (c.sounds) {
      EXPECT_GT(sounding, 0.1) << sound.size() << " samples in the sound file";
      EXPECT_LE(sounding, 0.5);
    } else {
      EXPECT_EQ(sounding, 0);
    }
    EXPECT_EQ(dir.Read("stderr.txt"), "");
  }
}

TEST(HeadlessSession, OpensNoSoundDevice) {
  const TempDir dir("morva-headless");
  dir.Write("bell.script", "F1 \"1\" Enter Enter Esc Esc");
  const fs::path sound = dir / "bell.raw";
  const testing::RunResult run =
      testing::RunMorva(dir.path(), {"--headless", "--script", "bell.script"},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()}, 60);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(fs::exists(sound));
}

TEST_F(WindowTest, TheTitleSaysWhereAPrintWent) {
  const std::string lpt1 = (dir_ / "printed.prn").string();
  WindowedMorva morva(*x_, dir_.path(), {"--lpt1", lpt1});
  ASSERT_NE(morva.Window(), 0u) << dir_.Read("stderr.txt");
  EXPECT_EQ(morva.Title(), "MORVA");
  morva.Keys(kToBodePlot);
  std::this_thread::sleep_for(1s);
  morva.Keys("shift+F1");
  ASSERT_TRUE(testing::Eventually([&] { return morva.Title() != "MORVA"; })) << morva.Title();
  EXPECT_EQ(morva.Title(),
            "MORVA - " + std::to_string(fs::file_size(lpt1)) + " bytes printed to " + lpt1);
  // The next key takes it away.
  morva.Keys("Up");
  EXPECT_TRUE(morva.TitleBecomes("MORVA")) << morva.Title();
  morva.Keys("Return q");
  EXPECT_EQ(morva.ExitStatus(10s), 0);
}

// A print to the default file of the user's own folder is named by its whole
// path, the home folder as "~", so that the user can find it.
TEST_F(WindowTest, TheTitleNamesThePrintedFileByItsWholePath) {
  WindowedMorva morva(*x_, dir_.path(), {"--home"},
                      {"HOME=" + dir_.path().string(), "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"});
  ASSERT_NE(morva.Window(), 0u) << dir_.Read("stderr.txt");
  morva.Keys(kToBodePlot);
  std::this_thread::sleep_for(1s);
  morva.Keys("shift+F1");
  ASSERT_TRUE(testing::Eventually([&] { return morva.Title() != "MORVA"; })) << morva.Title();
  const fs::path lpt1 = dir_ / "MORVA" / "LPT1.PRN";
  ASSERT_TRUE(fs::exists(lpt1));
  EXPECT_EQ(morva.Title(), "MORVA - " + std::to_string(fs::file_size(lpt1)) +
                               " bytes printed to ~/MORVA/LPT1.PRN");
  morva.Keys("Return q");
  EXPECT_EQ(morva.ExitStatus(10s), 0);
}

TEST_F(WindowTest, AWindowClosedWhileAPrinterStallsEndsTheProgram) {
  const std::string fifo = (dir_ / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WindowedMorva morva(*x_, dir_.path(), {"--lpt1", fifo});
  ASSERT_NE(morva.Window(), 0u) << dir_.Read("stderr.txt");
  morva.Keys(kToBodePlot);
  std::this_thread::sleep_for(1s);
  morva.Keys("shift+F1");
  ASSERT_TRUE(morva.TitleBecomes("MORVA - waiting for the printer at " + fifo)) << morva.Title();

  // Hidden and shown again, the window is drawn again while it waits.
  const Box window = morva.Geometry();
  x_->Run("xdotool windowunmap --sync " + morva.Id());
  EXPECT_EQ(testing::LitBox(x_->Shot(), window).w, 0) << "hidden, the window shows nothing";
  x_->Run("xdotool windowmap --sync " + morva.Id());
  EXPECT_TRUE(testing::Eventually([&] { return testing::LitBox(x_->Shot(), window).w > 1000; }))
      << "the plot is drawn again";

  ASSERT_TRUE(x_->CloseWindow(morva.Window()));
  EXPECT_EQ(morva.ExitStatus(2s), 0);
}

// The title picture's lit part in the 640x350 screen, from a headless
// snapshot: the window's picture is measured against it.
Box TitlePictureLitBox(const TempDir& dir) {
  dir.Write("title.script", "snap:title");
  EXPECT_EQ(
      testing::RunMorva(dir.path(), {"--headless", "--script", "title.script"}, {}, 60).status, 0);
  std::string error;
  const testing::Picture picture = testing::ReadPicture(dir / "title.png", error);
  testing::ScreenShot shot;
  shot.width = static_cast<int>(picture.width);
  shot.height = static_cast<int>(picture.height);
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    shot.pixels.push_back(static_cast<std::uint32_t>(picture.rgb[i] << 16 |
                                                     picture.rgb[i + 1] << 8 | picture.rgb[i + 2]));
  }
  return testing::LitBox(shot, {0, 0, shot.width, shot.height});
}

// Whether the machine has a graphics processor that a renderer can use, by
// the devices that show one.
bool HasGraphicsProcessor() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return fs::exists("/dev/nvidiactl", error);
}

// Without a graphics processor the window draws with SDL's own software
// renderer rather than OpenGL drawn in software: no GL library and its
// compiler are loaded, and the program waiting for a key on the title runs
// one thread, not one more for each processor.
TEST_F(WindowTest, WithoutAGraphicsProcessorTheWindowDrawsInSoftware) {
  if (HasGraphicsProcessor()) GTEST_SKIP() << "the machine has a graphics processor";
  WindowedMorva morva(*x_, dir_.path(), {});
  ASSERT_NE(morva.Window(), 0u) << dir_.Read("stderr.txt");
  std::this_thread::sleep_for(500ms);
  const std::string process = "/proc/" + std::to_string(morva.Pid());
  const std::string maps = testing::ReadFile(process + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"libGL", "libGLX", "_dri.so", "libLLVM", "libgallium"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
  }
  int threads = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator(process + "/task")) ++threads;
  EXPECT_EQ(threads, 1);
  morva.Keys("Escape");
  EXPECT_EQ(morva.ExitStatus(10s), 0);
}

// The picture is the largest that fits, in its shape, and nearly all of its
// pixels keep the 16 colours of the screen: only the pixels at edges are
// blends of their two colours.
TEST_F(WindowTest, AnyWindowSizeShowsTheLargestSharpPicture) {
  const Box title = TitlePictureLitBox(dir_);
  ASSERT_GT(title.w, 0);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int width, height;  // the window is resized to this, unless 0
    double shape;       // the picture's width over its height
    int least_width;
    double least_palette;  // the share of pixels in the 16 colours
  } cases[] = {
      // Shrunk smoothly from the whole-pixel enlargement just larger, each
      // edge is blended over one pixel at most: about 4 % of the pixels.
      {"ten pixels short of 2x", {}, 1270, 690, 640.0 / 350, 1240, 0.955},
      {"a little over 1x", {}, 700, 400, 640.0 / 350, 690, 0.945},
      {"4:3 at the scale it opens with", {"--aspect"}, 0, 0, 4.0 / 3, 1270, 0.96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowedMorva morva(*x_, dir_.path(), c.args);
    ASSERT_NE(morva.Window(), 0u) << dir_.Read("stderr.txt");
    if (c.width > 0) {
      x_->Run("xdotool windowsize --sync " + morva.Id() + " " + std::to_string(c.width) + " " +
              std::to_string(c.height));
    }
    std::this_thread::sleep_for(1s);
    const Box window = morva.Geometry();
    const testing::ScreenShot shot = x_->Shot();
    const Box lit = testing::LitBox(shot, window);
    const double width = 640.0 * lit.w / title.w;
    const double height = 350.0 * lit.h / title.h;
    EXPECT_GE(width, c.least_width);
    EXPECT_NEAR(width / height, c.shape, 0.02);
    int in_palette = 0;
    for (int y = lit.y; y < lit.y + lit.h; ++y) {
      for (int x = lit.x; x < lit.x + lit.w; ++x) {
        in_palette += std::count(kEgaPalette.begin(), kEgaPalette.end(), shot.At(x, y)) > 0;
      }
    }
    EXPECT_GE(static_cast<double>(in_palette) / (lit.w * lit.h), c.least_palette);
    // However it is resized, the window asks its desktop for no less than
    // the screen's size.
    EXPECT_NE(x_->Run("xprop -id " + morva.Id() + " WM_NORMAL_HINTS")
                  .find(c.args.empty() ? "minimum size: 640 by 350" : "minimum size: 640 by 480"),
              std::string::npos);
    morva.Keys("Escape");
    EXPECT_EQ(morva.ExitStatus(10s), 0);
  }
}

}  // namespace
}  // namespace morva
