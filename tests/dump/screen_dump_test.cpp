#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "dump/screen_dump.h"
#include "dump_support.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::CaptureChannel;
using testing::DrawTestPicture;
using testing::DumpBytes;
using testing::FailingChannel;
using testing::ReadFile;
using testing::Settings;

// Two printer ports as files in a fresh folder.
class PortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_.lpt1 = (dir_ / "LPT1.PRN").string();
    paths_.lpt2 = (dir_ / "LPT2.PRN").string();
    DrawTestPicture(video_);
  }
  const testing::TempDir temp_{"morva-dump"};
  const fs::path dir_ = temp_.path();
  PrinterPaths paths_;
  Video video_;
};

TEST_F(PortsTest, EachPortPrintsToItsOwnPrinter) {
  for (int port : {0, 1}) {
    SCOPED_TRACE(port);
    fs::remove(paths_.lpt1);
    fs::remove(paths_.lpt2);
    DumpSettings s = Settings(2, 0);
    s.PrinterPort = static_cast<std::int16_t>(port);
    ScreenDump(video_, s, paths_);
    const std::string& used = port == 0 ? paths_.lpt1 : paths_.lpt2;
    const std::string& other = port == 0 ? paths_.lpt2 : paths_.lpt1;
    EXPECT_EQ(ReadFile(used), DumpBytes(video_, s));
    EXPECT_FALSE(fs::exists(other));
  }
}

TEST_F(PortsTest, OtherPortsSendNothing) {
  for (int port : {2, 3, -1, 99}) {
    SCOPED_TRACE(port);
    DumpSettings s = Settings(0, 0);
    s.PrinterPort = static_cast<std::int16_t>(port);
    try {
      ScreenDump(video_, s, paths_);
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, err::kDeviceUnavailable);
    }
    EXPECT_FALSE(fs::exists(paths_.lpt1));
    EXPECT_FALSE(fs::exists(paths_.lpt2));
  }
}

// A refused dump does not even open the printer.
TEST_F(PortsTest, BadScaleOpensNoPrinter) {
  DumpSettings s = Settings(3, 0);
  s.YScale = 0;
  EXPECT_THROW(ScreenDump(video_, s, paths_), RunError);
  EXPECT_FALSE(fs::exists(paths_.lpt1));
}

TEST_F(PortsTest, TextModeSendsNothingWhateverTheSettings) {
  video_.SetTextMode();
  ASSERT_FALSE(IsGraphicsMode(video_));
  DumpSettings bad_port = Settings(0, 0);
  bad_port.PrinterPort = 7;
  DumpSettings bad_scale = Settings(0, 0);
  bad_scale.XScale = 0;
  for (const DumpSettings& s : {Settings(0, 0), bad_port, bad_scale}) {
    ScreenDump(video_, s, paths_);
    CaptureChannel channel;
    ScreenDump(video_, s, channel);
    EXPECT_EQ(channel.bytes, "");
  }
  EXPECT_FALSE(fs::exists(paths_.lpt1));
  EXPECT_FALSE(fs::exists(paths_.lpt2));
}

// Printer faults come from the channel: a full disk, a folder that is not
// there.
TEST_F(PortsTest, PrinterFaultsEndTheDump) {
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {"/dev/full", err::kDiskFull},
      {(dir_ / "missing" / "LPT1.PRN").string(), err::kDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    paths_.lpt1 = c.path;
    try {
      ScreenDump(video_, Settings(0, 0), paths_);
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, c.code);
    }
  }
}

// A dump to a printer file goes out a band at a time (a raster row of a
// laser), not a byte at a time, and the bytes arrive as they were encoded.
TEST_F(PortsTest, ADumpGoesOutABandAtATime) {
  const struct {
    int kind;
    int mode;
    std::size_t bands;
  } cases[] = {{3, 3, 350}, {0, 1, 44}, {1, 7, 15}, {2, 0, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove(paths_.lpt1);
    std::size_t writes = 0;
    SystemCalls counting;
    counting.write = [&writes](int fd, const void* bytes, std::size_t count) {
      ++writes;
      return ::write(fd, bytes, count);
    };
    {
      const ScopedSystemCalls calls(counting);
      ScreenDump(video_, Settings(c.kind, c.mode), paths_);
    }
    EXPECT_EQ(writes, c.bands + 1);  // the closing commands after the last band
    EXPECT_EQ(ReadFile(paths_.lpt1), DumpBytes(video_, Settings(c.kind, c.mode)));
  }
}

// A write that fails ends the dump at that byte: the bytes before it went
// out, nothing follows, the picture stays.
TEST(ScreenDump, WriteErrorStopsAtThatByte) {
  Video video;
  DrawTestPicture(video);
  const std::vector<std::uint8_t> before = video.Graphics().Pixels();
  for (int kind = 0; kind <= 5; ++kind) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{1000}}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " after " << limit);
      const std::string all = DumpBytes(video, Settings(kind, 4));
      FailingChannel channel(limit, err::kOutOfPaper);
      try {
        ScreenDump(video, Settings(kind, 4), channel);
        ADD_FAILURE() << "no error";
      } catch (const RunError& e) {
        EXPECT_EQ(e.code, err::kOutOfPaper);
      }
      EXPECT_EQ(channel.bytes, all.substr(0, limit));
      EXPECT_EQ(video.Graphics().Pixels(), before);
    }
  }
}

// A dump only reads: the picture is the same afterwards, a second dump
// sends the same bytes, and the viewport the plot screen left is reset.
TEST(ScreenDump, ReadsOnlyAndRepeats) {
  Video video;
  DrawTestPicture(video);
  const std::vector<std::uint8_t> before = video.Graphics().Pixels();
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    DumpSettings s = Settings(kind, 1);
    s.InvertDots = 1;
    s.XScale = 1.5f;
    video.Graphics().SetViewport(100, 50, 300, 200);
    const std::string first = DumpBytes(video, s);
    EXPECT_EQ(video.Graphics().CurrentViewport(), Viewport{});
    EXPECT_EQ(DumpBytes(video, s), first);
    EXPECT_EQ(video.Graphics().Pixels(), before);
    EXPECT_EQ(s.PrinterMode, 1);
  }
}

// Pixels outside the viewport the plot screen left are printed too.
TEST(ScreenDump, PrintsOutsideTheLeftViewport) {
  Video video;
  DrawTestPicture(video);
  const std::string whole = DumpBytes(video, Settings(3, 0));
  video.Graphics().SetViewport(100, 50, 300, 200);
  EXPECT_EQ(DumpBytes(video, Settings(3, 0)), whole);
}

TEST(ScreenDump, ChannelOpenedOncePerDump) {
  Video video;
  DrawTestPicture(video);
  int opened = 0;
  auto capture = std::make_shared<std::string>();
  class Forward : public PrinterChannel {
   public:
    explicit Forward(std::shared_ptr<std::string> to) : to_(std::move(to)) {}
    void Send(std::uint8_t b) override { to_->push_back(static_cast<char>(b)); }
    using PrinterChannel::Send;

   private:
    std::shared_ptr<std::string> to_;
  };
  ScreenDump(video, Settings(5, 0), [&]() -> std::unique_ptr<PrinterChannel> {
    ++opened;
    return std::make_unique<Forward>(capture);
  });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(*capture, DumpBytes(video, Settings(5, 0)));
}

}  // namespace
}  // namespace morva
