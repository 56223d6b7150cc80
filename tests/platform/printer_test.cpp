// The printer channel on files, devices and FIFOs: bytes in order, a band
// at a time, and every way a printer fails ending in its code after a
// bounded wait, never in a program that hangs or dies of SIGPIPE.

#include "platform/printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_error.h"
#include "platform/system_calls.h"
#include "support/design_fixture.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace morva {
namespace {

using testing::ErrorCode;
using testing::TempDir;
using testing::Watchdog;

constexpr double kShortTimeout_s = 0.2;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The write calls a channel makes, each with the bytes it offered.
struct WriteLog {
  std::vector<std::string> writes;
  SystemCalls Calls() {
    SystemCalls calls;
    calls.write = [this](int fd, const void* bytes, std::size_t count) {
      writes.emplace_back(static_cast<const char*>(bytes), count);
      return ::write(fd, bytes, count);
    };
    return calls;
  }
};

TEST(PrinterChannel, BandsGoOutInOneWriteEachAndJobsAreAppended) {
  const TempDir dir("morva-printer");
  const std::string path = (dir / "LPT1.PRN").string();
  WriteLog log;
  {
    const ScopedSystemCalls calls(log.Calls());
    FilePrinterChannel lpt1(path);
    lpt1.Send("first band\r\n");
    EXPECT_TRUE(log.writes.empty()) << "a band is kept until it ends";
    lpt1.Flush();
    lpt1.Send("second band\r\n");
    lpt1.Send(std::uint8_t{12});
    lpt1.Flush();
    lpt1.Flush();  // nothing left: no write
  }
  EXPECT_EQ(log.writes, (std::vector<std::string>{"first band\r\n", "second band\r\n\f"}));
  {
    FilePrinterChannel again(path);
    again.Send("next job");
    // Destroyed without a last Flush: what it holds still reaches the file.
  }
  EXPECT_EQ(dir.Read("LPT1.PRN"), "first band\r\nsecond band\r\n\fnext job");
}

TEST(PrinterChannel, WriteFailuresRaiseTheirCodeAtTheBandWhereTheyHappen) {
  const struct {
    const char* what;
    int errno_value;
    int code;
  } cases[] = {
      {"disk full", ENOSPC, err::kDiskFull},
      {"quota", EDQUOT, err::kDiskFull},
      {"input/output error", EIO, err::kDeviceIoError},
      {"device unplugged", ENODEV, err::kDeviceFault},
      {"device time-out", ETIMEDOUT, err::kDeviceTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir("morva-printer");
    int writes = 0;
    SystemCalls failing;
    failing.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (++writes == 3) {
        errno = c.errno_value;
        return -1;
      }
      return ::write(fd, bytes, count);
    };
    {
      const ScopedSystemCalls calls(failing);
      FilePrinterChannel lpt1((dir / "LPT1.PRN").string());
      lpt1.Send("band 1;");
      lpt1.Flush();
      lpt1.Send("band 2;");
      lpt1.Flush();
      lpt1.Send("band 3;");
      EXPECT_EQ(ErrorCode([&] { lpt1.Flush(); }), c.code);
      // A failed job sends nothing more, not even when it is destroyed.
      lpt1.Send("band 4;");
      lpt1.Flush();
    }
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(dir.Read("LPT1.PRN"), "band 1;band 2;");
  }
}

TEST(PrinterChannel, APrinterTakingBytesInPiecesGetsThemAllInOrder) {
  const TempDir dir("morva-printer");
  int writes = 0;
  int polls = 0;
  SystemCalls slow;
  // Three bytes at a time, with "not now" between the pieces.
  slow.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
    if (++writes % 2 == 0) {
      errno = EAGAIN;
      return -1;
    }
    return ::write(fd, bytes, count < 3 ? count : 3);
  };
  slow.poll = [&](pollfd*, nfds_t, int) {
    ++polls;
    return 1;
  };
  {
    const ScopedSystemCalls calls(slow);
    FilePrinterChannel lpt1((dir / "LPT1.PRN").string(), kShortTimeout_s);
    lpt1.Send("0123456789");
    lpt1.Flush();
  }
  EXPECT_EQ(dir.Read("LPT1.PRN"), "0123456789");
  EXPECT_EQ(polls, 3);
}

// A FIFO whose reader is there but reads nothing: the pipe fills up and the
// printer takes no more. The job fails with a device time-out once the
// time-out has passed without a byte taken, not later and not never.
TEST(PrinterChannel, APrinterThatStopsTakingBytesTimesOut) {
  const Watchdog watchdog(20);
  const TempDir dir("morva-printer");
  const std::string fifo = (dir / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FilePrinterChannel lpt1(fifo, kShortTimeout_s);
  lpt1.Send(std::string(1 << 20, 'x'));  // far more than a pipe holds
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorCode([&] { lpt1.Flush(); }), err::kDeviceTimeout);
  EXPECT_GE(SecondsSince(start), kShortTimeout_s);
  EXPECT_LT(SecondsSince(start), 5.0);
  ::close(reader);
}

TEST(PrinterChannel, AFifoNobodyReadsIsNotReadyUntilTheTimeOut) {
  const Watchdog watchdog(20);
  const TempDir dir("morva-printer");
  const std::string fifo = (dir / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorCode([&] { FilePrinterChannel lpt1(fifo, kShortTimeout_s); }),
            err::kDeviceTimeout);
  EXPECT_GE(SecondsSince(start), kShortTimeout_s);
  EXPECT_LT(SecondsSince(start), 5.0);
}

// The reader of a FIFO closes it between two bands: a device fault, and the
// SIGPIPE of the failed write neither ends the program nor stays pending.
TEST(PrinterChannel, APrinterThatGoesAwayIsADeviceFault) {
  const Watchdog watchdog(20);
  const TempDir dir("morva-printer");
  const std::string fifo = (dir / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FilePrinterChannel lpt1(fifo, kShortTimeout_s);
  lpt1.Send("band 1");
  lpt1.Flush();
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 6);
  ::close(reader);
  lpt1.Send("band 2");
  EXPECT_EQ(ErrorCode([&] { lpt1.Flush(); }), err::kDeviceFault);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(PrinterChannel, PathsThatAreNoPrinterAreUnavailable) {
  const TempDir dir("morva-printer");
  EXPECT_EQ(ErrorCode([&] { FilePrinterChannel lpt((dir / "no/such/LPT1.PRN").string()); }),
            err::kDeviceUnavailable);
  EXPECT_EQ(ErrorCode([&] { FilePrinterChannel lpt(dir.path().string()); }),
            err::kDeviceUnavailable);
}

// A printer command: the job's bytes on its standard input, through
// /bin/sh -c, and each way a command lets a job down ends in its code after
// a bounded wait, with the command stopped when it does not end by itself.
TEST(PrinterCommand, BytesReachTheCommandAndEveryFailureHasItsCode) {
  const Watchdog watchdog(30);
  const TempDir dir("morva-printer");
  {
    const std::unique_ptr<StreamPrinterChannel> lp =
        OpenPrinter("|cat > '" + (dir / "job").string() + "'", kShortTimeout_s);
    lp->Send("band 1;");
    lp->Flush();
    lp->Send("band 2");
    lp->Close();
    EXPECT_EQ(lp->BytesPrinted(), 13u);
  }
  EXPECT_EQ(dir.Read("job"), "band 1;band 2");

  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  const struct {
    const char* what;
    const char* command;
    int code;
  } cases[] = {
      {"fails after reading", "cat >/dev/null; exit 1", err::kDeviceFault},
      {"ends by a signal", "cat >/dev/null; kill -9 $$", err::kDeviceFault},
      {"stops reading", "head -c 10 >/dev/null", err::kDeviceFault},
      {"takes nothing", "exec sleep 20", err::kDeviceTimeout},
      {"does not end", "cat >/dev/null; exec sleep 20", err::kDeviceTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorCode([&] {
                CommandPrinterChannel lp(c.command, kShortTimeout_s);
                lp.Send(big);
                lp.Flush();
                lp.Close();
              }),
              c.code);
    // Stopped, not waited for: well before the command's own 20 seconds.
    EXPECT_LT(SecondsSince(start), 5.0);
  }
}

// The processes of a process group that still run, by the system's table:
// their command lines, separated by "; ". Ended ones that wait to be reaped
// are not counted.
std::string RunningInGroup(long group) {
  std::string found;
  DIR* processes = ::opendir("/proc");
  if (!processes) return "(no /proc)";
  while (const dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    const std::string stat = testing::ReadFile(dir + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    long its_group = 0;
    if (std::sscanf(stat.c_str() + name_end + 1, " %c %ld %ld", &state, &parent, &its_group) != 3 ||
        its_group != group || state == 'Z' || state == 'X') {
      continue;
    }
    std::string command = testing::ReadFile(dir + "/cmdline");
    for (char& c : command) c = c == '\0' ? ' ' : c;
    found += (found.empty() ? "" : "; ") + command;
  }
  ::closedir(processes);
  return found;
}

// The scan of the process table reads the stat line of processes that may
// end while it reads: a file that opens and then fails as it is read (as a
// directory does) counts as unread, not as a failed test.
TEST(ProcessTable, AFileThatFailsAsItIsReadIsEmpty) {
  const TempDir dir("morva-printer");
  EXPECT_EQ(testing::ReadFile(dir.path()), "");
  EXPECT_EQ(RunningInGroup(0x7FFFFFFF), "");
}

// The process group a command wrote down as "echo $$ > group": the shell's
// own number, which leads the group.
long GroupOf(const TempDir& dir) {
  return std::atol(dir.Read("group").c_str());
}

// A job counts as printed only when the command has read all of it: bytes
// left in the pipe when the command is gone are a device fault however few
// the job had, every time; a command that takes its time over the end of a
// job is waited for.
TEST(PrinterCommand, AJobIsPrintedOnlyWhenTheCommandReadEveryByte) {
  const Watchdog watchdog(120);
  const TempDir dir("morva-printer");
  const testing::InDirectory here(dir.path());
  const std::string dump(30117, 'x');  // a screen dump fits in a pipe whole
  const struct {
    const char* what;
    const char* command;
    int code;
    std::size_t got;  // the bytes that reach the file "got"
    int runs = 10;
  } cases[] = {
      {"takes all", "cat > got", 0, dump.size()},
      {"takes ten bytes", "head -c 10 > got", err::kDeviceFault, 10},
      {"ends at once", "exit 0", err::kDeviceFault, 0},
      {"reads nothing", "true", err::kDeviceFault, 0},
      {"leaves a reader that stops early", "exec 3<&0; head -c 10 <&3 > got &", err::kDeviceFault,
       10},
      {"takes all after a pause", "sleep 0.3; cat > got", 0, dump.size(), 2},
      {"takes all with a pause in the middle", "(head -c 1000; sleep 0.3; cat) > got", 0,
       dump.size(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int run = 0; run < c.runs; ++run) {
      std::filesystem::remove(dir / "got");
      const int code = ErrorCode([&] {
        CommandPrinterChannel lp(c.command, 2.0);
        lp.Send(dump);
        lp.Flush();
        lp.Close();
      });
      ASSERT_EQ(code, c.code) << "run " << run;
      EXPECT_EQ(std::filesystem::exists(dir / "got") ? dir.Read("got").size() : 0u, c.got);
    }
  }
}

// Nothing of a printer command outlives its job: a process it left running
// in the background is stopped once the shell has ended, also one that does
// not heed SIGTERM, and a background reader that holds the pipe without
// reading keeps the job from counting as printed until the time-out stops
// it.
TEST(PrinterCommand, NothingOfTheCommandOutlivesItsJob) {
  const Watchdog watchdog(60);
  const TempDir dir("morva-printer");
  const testing::InDirectory here(dir.path());
  constexpr int kAnyFailure = -1;
  const struct {
    const char* what;
    const char* command;
    int code;
  } cases[] = {
      {"a sleep left behind", "echo $$ > group; cat >/dev/null; sleep 103 &", 0},
      {"a sleep deaf to SIGTERM", "echo $$ > group; trap '' TERM; cat >/dev/null; sleep 104 &", 0},
      {"a reader that holds the pipe",
       "echo $$ > group; exec 3<&0; (sleep 102; cat <&3 >/dev/null) &", err::kDeviceTimeout},
      // The shell gives a command in the background /dev/null for its
      // input, so this one does not read the pipe at all.
      {"a reader in the background", "echo $$ > group; (sleep 102; cat >/dev/null) 0<&0 &",
       kAnyFailure},
      {"a command that fails and leaves a sleep", "echo $$ > group; sleep 105 & exit 1",
       err::kDeviceFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const int code = ErrorCode([&] {
      CommandPrinterChannel lp(c.command, 0.5);
      lp.Send("band 1;band 2");
      lp.Flush();
      lp.Close();
    });
    if (c.code == kAnyFailure) {
      EXPECT_NE(code, 0) << "printed while its bytes are unread";
    } else {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_LT(SecondsSince(start), 5.0);
    const long group = GroupOf(dir);
    ASSERT_GT(group, 0);
    // A process sent SIGKILL ends when it next runs, which on a busy
    // machine can be a moment after the job: a little time for that, far
    // less than any of the commands would run by themselves.
    const auto killed = std::chrono::steady_clock::now();
    std::string running = RunningInGroup(group);
    while (!running.empty() && SecondsSince(killed) < 2.0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      running = RunningInGroup(group);
    }
    EXPECT_EQ(running, "");
  }
}

TEST(PrinterCommand, OnlyABarInFrontNamesACommand) {
  const TempDir dir("morva-printer");
  const testing::InDirectory here(dir.path());
  OpenPrinter("echo a", kShortTimeout_s)->Close();
  OpenPrinter("|echo b > out", kShortTimeout_s)->Close();
  EXPECT_EQ(dir.Listing(), "echo a out");
  EXPECT_EQ(dir.Read("out"), "b\n");
}

}  // namespace
}  // namespace morva
