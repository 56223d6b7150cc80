// The files a batch command writes are replaced only when complete: a disk
// that fills up while one is written leaves the old file as it was.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/graphics_screen.h"
#include "platform/png_writer.h"
#include "platform/system_calls.h"
#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::Args;
using testing::CallWords;
using testing::Result;
using testing::StandardDesign;
using testing::TempDir;
using testing::With;

TEST(BatchOutputFiles, FullDiskLeavesTheOldFile) {
  const TempDir dir("morva-batch-outputs");
  const std::string picture = (dir / "screen.png").string();
  std::string error;
  // Written before any fault is installed, because the dump case below reads this picture as its
  // input. The vector holds one 32-bit value per pixel, width times height of them.
  ASSERT_TRUE(WritePng(picture, GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                       std::vector<std::uint32_t>(GraphicsScreen::kWidth * GraphicsScreen::kHeight),
                       error))
      << error;
  const Args design = StandardDesign("active", "1");
  const struct {
    const char* file;
    Args args;
    int status;
  } cases[] = {
      {"bode.csv", With({"plot", "bode", "-o", (dir / "bode.csv").string()}, design), 2},
      {"step.png", With({"plot", "step", "-o", (dir / "step.png").string()}, design), 2},
      {"dump.prn", {"dump", picture, "-o", (dir / "dump.prn").string()}, 3},
      {"SAVED.MRV", With({"analyze", "--save", (dir / "saved").string()}, design), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(c.file, "the old file");
    int writes = 0;
    SystemCalls filling;
    filling.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      // The first write stores only half its bytes and reports that count, so a partly written
      // file really exists when the next call fails with ENOSPC. Failing at once would not
      // exercise that state.
      if (++writes == 1) return ::write(fd, bytes, count / 2);
      errno = ENOSPC;
      return -1;
    };
    // The lambda bounds the life of the replaced calls to this one command, so the reads below and
    // the second run use the real ones.
    const Result failed = [&] {
      const ScopedSystemCalls in_place(filling);
      return CallWords(c.args);
    }();
    EXPECT_EQ(failed.status, c.status) << failed.err;
    // The first newline must also be the last character, which keeps the message to one line.
    EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
    EXPECT_EQ(dir.Read(c.file), "the old file");
    // Without the fault the file is replaced.
    const Result replaced = CallWords(c.args);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(dir.Read(c.file), "the old file");
  }
  // Besides the four outputs only the input picture remains, so neither the failed nor the
  // successful runs leave a temporary file behind.
  EXPECT_EQ(dir.Listing(), "SAVED.MRV bode.csv dump.prn screen.png step.png");
}

}  // namespace
}  // namespace morva
