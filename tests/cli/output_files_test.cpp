// The files a batch command writes are replaced only when complete: a disk
// that fills up while one is written leaves the old file as it was, and the
// command says so with its error and status 3; so does output that cannot
// be written.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include "cli/engine_errors.h"
#include "platform/graphics_screen.h"
#include "platform/png_writer.h"
#include "platform/run_error.h"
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

// A black 640x350 picture, screen.png in `dir`, for morva dump to print.
std::string BlackPicture(const TempDir& dir) {
  const std::string picture = (dir / "screen.png").string();
  std::string error;
  EXPECT_TRUE(WritePng(picture, GraphicsScreen::kWidth, GraphicsScreen::kHeight,
                       std::vector<std::uint32_t>(GraphicsScreen::kWidth * GraphicsScreen::kHeight),
                       error))
      << error;
  return picture;
}

TEST(BatchOutputFiles, FullDiskLeavesTheOldFile) {
  const TempDir dir("morva-batch-outputs");
  const std::string picture = BlackPicture(dir);
  const Args design = StandardDesign("active", "1");
  const struct {
    const char* file;
    Args args;
  } cases[] = {
      {"bode.csv", With({"plot", "bode", "-o", (dir / "bode.csv").string()}, design)},
      {"step.png", With({"plot", "step", "-o", (dir / "step.png").string()}, design)},
      {"dump.prn", {"dump", picture, "-o", (dir / "dump.prn").string()}},
      {"SAVED.MRV", With({"analyze", "--save", (dir / "saved").string()}, design)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(c.file, "the old file");
    int writes = 0;
    SystemCalls filling;
    filling.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (++writes == 1) return ::write(fd, bytes, count / 2);
      errno = ENOSPC;
      return -1;
    };
    const Result failed = [&] {
      const ScopedSystemCalls in_place(filling);
      return CallWords(c.args);
    }();
    EXPECT_EQ(failed.status, 3) << failed.err;
    EXPECT_EQ(failed.err, "morva: error 61: Disk Full\n");
    EXPECT_EQ(dir.Read(c.file), "the old file");
    // Without the fault the file is replaced.
    const Result replaced = CallWords(c.args);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(dir.Read(c.file), "the old file");
  }
  EXPECT_EQ(dir.Listing(), "SAVED.MRV bode.csv dump.prn screen.png step.png");
}

// A file that cannot be made where its name points is the same failure
// whichever command writes it: a folder that is not there (or a file in the
// way of one) is 76, as for a saved design, and nothing is written.
TEST(BatchOutputFiles, AMissingFolderIsPathNotFoundForEveryCommand) {
  const TempDir dir("morva-batch-outputs");
  const std::string picture = BlackPicture(dir);
  dir.Write("plain", "a file, not a folder");
  const Args design = StandardDesign("active", "1");
  const std::string missing = (dir / "none").string() + "/";
  const std::string in_the_way = (dir / "plain").string() + "/";
  for (const std::string& folder : {missing, in_the_way}) {
    const Args commands[] = {
        With({"plot", "bode", "-o", folder + "bode.png"}, design),
        With({"plot", "step", "-o", folder + "step.csv"}, design),
        {"dump", picture, "-o", folder + "dump.prn"},
        With({"noise", "--floor", "-150", "-o", folder + "noise.csv"}, design),
        With({"analyze", "--save", folder + "saved"}, design),
    };
    for (const Args& args : commands) {
      SCOPED_TRACE(args[0] + " " + args.back() + " " + folder);
      const Result r = CallWords(args);
      EXPECT_EQ(r.status, 3) << r.err;
      EXPECT_EQ(r.err, "morva: error 76: Path not Found\n");
    }
  }
  EXPECT_EQ(dir.Listing(), "plain screen.png");
}

// A folder where the file would go is no file to replace, whichever
// command writes it: 75, as for a saved design, and the folder stays.
TEST(BatchOutputFiles, AFolderInTheWayIsPathFileAccessForEveryCommand) {
  const TempDir dir("morva-batch-outputs");
  const std::string picture = BlackPicture(dir);
  for (const char* folder : {"bode.png", "step.csv", "dump.prn", "noise.csv", "SAVED.MRV"}) {
    std::filesystem::create_directory(dir / folder);
  }
  const Args design = StandardDesign("active", "1");
  const Args commands[] = {
      With({"plot", "bode", "-o", (dir / "bode.png").string()}, design),
      With({"plot", "step", "-o", (dir / "step.csv").string()}, design),
      {"dump", picture, "-o", (dir / "dump.prn").string()},
      With({"noise", "--floor", "-150", "-o", (dir / "noise.csv").string()}, design),
      With({"analyze", "--save", (dir / "saved").string()}, design),
  };
  for (const Args& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const Result r = CallWords(args);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "morva: error 75: Path/File Access Error\n");
  }
  EXPECT_EQ(dir.Listing(), "SAVED.MRV bode.png dump.prn noise.csv screen.png step.csv");
}

// Every run-time failure is said with its message, also those the error
// screen shows without one.
TEST(BatchRunTimeFailures, EveryCodeHasItsMessage) {
  const int codes[] = {
      err::kDeviceNameMissing,
      err::kIncorrectData,
      err::kIllegalFunctionCall,
      err::kOverflow,
      err::kOutOfMemory,
      err::kSubscriptOutOfRange,
      err::kDivisionByZero,
      err::kOutOfStringSpace,
      err::kDeviceTimeout,
      err::kDeviceFault,
      err::kOutOfPaper,
      err::kVariableRequired,
      err::kBadFileName,
      err::kFileNotFound,
      err::kBadFileMode,
      err::kDeviceIoError,
      err::kDiskFull,
      err::kInputPastEnd,
      err::kBadFileNameDialogue,
      err::kDeviceUnavailable,
      err::kPathFileAccess,
      err::kPathNotFound,
  };
  for (const int code : codes) {
    const std::string line = BatchErrorLine(code);
    const std::string start = "morva: error " + std::to_string(code) + ": ";
    EXPECT_TRUE(line.starts_with(start) && line.size() > start.size() && line.back() != ' ')
        << line;
  }
  EXPECT_EQ(BatchErrorLine(err::kDiskFull), "morva: error 61: Disk Full");
  EXPECT_EQ(BatchErrorLine(err::kInputPastEnd), "morva: error 62: Input past End of File");
}

// An output that takes no bytes, as a full disk does.
class FullDiskBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override {
    errno = error_;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = error_;
    return 0;
  }

 public:
  explicit FullDiskBuffer(int error) : error_(error) {}

 private:
  int error_;
};

// A table, a report, a spread, the help or the version that cannot be
// written to the standard output is a failure, not a success with nothing
// said.
TEST(BatchRunTimeFailures, OutputThatCannotBeWrittenIsAFailure) {
  const TempDir dir("morva-batch-outputs");
  const testing::InDirectory here(dir.path());
  ASSERT_EQ(CallWords(With({"analyze", "--save", "test"}, StandardDesign("active", "1"))).status,
            0);
  const Args commands[] = {
      With({"analyze"}, StandardDesign("active", "1")),
      With({"analyze", "--json"}, StandardDesign("passive", "2")),
      {"report", "test"},
      With({"tolerance", "--r-tol", "1", "--c-tol", "1", "--samples", "20", "--threads", "1"},
           StandardDesign("active", "1")),
      {"--help"},
      {"plot", "--help"},
      {"--version"},
  };
  const struct {
    int error;
    const char* line;
  } faults[] = {
      {ENOSPC, "morva: error 61: Disk Full\n"},
      {EIO, "morva: error 57: Device I/O Error\n"},
  };
  for (const Args& words : commands) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(words[0] + " " + fault.line);
      FullDiskBuffer full(fault.error);
      std::ostream out(&full);
      std::ostringstream err;
      EXPECT_EQ(testing::RunBatchWords(words, out, err), 3);
      EXPECT_EQ(err.str(), fault.line);
    }
  }
}

}  // namespace
}  // namespace morva
