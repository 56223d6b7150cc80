// Faults of the disk and the printer injected where the program meets the
// system: a disk that fills up at every byte of a save, a folder that goes
// away or turns read-only between the listing and the write, design files
// that are folders, FIFOs or devices, printers that fail, fill up or stop
// taking bytes between two bands. In every case the error screen shows the
// code, no file is half-written, an existing file of that name is as it
// was, the design in memory is unchanged, and the program goes on.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

#include "app/dispatcher.h"
#include "files/design_file.h"
#include "platform/run_error.h"
#include "platform/script/script.h"
#include "platform/system_calls.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::RowText;
using testing::TempDir;

// Keys of a script in the headless grammar, which must take it.
std::vector<KeyCode> KeysOf(const std::string& script) {
  EXPECT_FALSE(ParseScript(script).error) << script;
  return testing::ScriptKeys(script);
}

// Replays keys; before it hands out the key with a given number (from 1) it
// runs a hook, which changes the world under the program. It keeps the text
// page on show at every key it hands out.
class FaultBackend : public testing::FakeBackend {
 public:
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    shown_ = video.Text();
  }
  KeyCode PollKey() override {
    ++polls;
    if (polls == hook_at && hook) hook();
    if (KeysLeft() > 0) pages.push_back(shown_);
    return FakeBackend::PollKey();
  }

  int polls = 0;
  int hook_at = 0;
  std::function<void()> hook;
  std::vector<TextScreen> pages;  // the page on show at each key handed out

 private:
  TextScreen shown_;
};

static_assert(std::is_trivially_copyable_v<DesignRecord>);
bool SameRecord(const DesignRecord& a, const DesignRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The old design of the worked example, typed in, on the Bode plot.
const std::string kToPlot =
    "F2 \"m\" \"1\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter "
    "\"0.796\" Enter Enter \"10\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter ";

// Another design, as a file that is already there.
const std::string kOldFile =
    "22000\r\n1D-07\r\n470\r\n5\r\n.5\r\n1\r\n1000000\r\n100000\r\n100\r\n1\r\n2\r\n";

// A program in a scratch folder of its own.
struct Session {
  TempDir dir{"morva-faults"};
  testing::InDirectory here{dir.path()};
  FaultBackend backend;
  Options options;
  Program program{backend, options};

  // Plays keys from where the program stands (start-up when `from` is
  // Restart) until they are used up.
  void Play(const std::string& script, Screen from) {
    backend.polls = 0;
    backend.pages.clear();
    program.error_code = 0;
    backend.Keys(KeysOf(script));
    EXPECT_EQ(RunScreens(program, from), 0);
  }
  // The number of keys of a script, for a hook before the key that follows.
  static int Count(const std::string& script) { return static_cast<int>(KeysOf(script).size()); }
};

// The error screen as it waited for its Enter: "Error #  CODE" and the way
// back to the title.
::testing::AssertionResult ErrorScreenShows(const Session& s, int code) {
  for (const TextScreen& page : s.backend.pages) {
    if (RowText(page, 10, 33, 45).starts_with("Error #  " + std::to_string(code) + " ") &&
        RowText(page, 14, 28, 50) == "<CR> to Restart Program") {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no error screen with code " << code;
}

// The program went on: after the error screen's Enter it showed the title
// and asked for the next key.
bool BackOnTheTitle(const Session& s) {
  return s.program.video.InGraphicsMode() && s.backend.KeysLeft() == 0;
}

// The characters of a row of the graphics screen's text cells.
std::string GraphicsRowText(const Session& s, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(s.program.video.Graphics().CellAt(row, c).ch);
  return text;
}

// After a failed print the program went on where the print was asked: the
// Bode plot (or the step response) drawn again, or the results page with
// the option menu, and asked for the next key there.
bool BackOnThePlot(const Session& s) {
  return s.program.video.InGraphicsMode() && s.backend.KeysLeft() == 0 &&
         GraphicsRowText(s, 2, 50, 66) == "BODE PLOT UTILITY";
}
bool BackOnTheStepResponse(const Session& s) {
  return s.program.video.InGraphicsMode() && s.backend.KeysLeft() == 0 &&
         GraphicsRowText(s, 2, 52, 64) == "STEP RESPONSE";
}
bool BackOnTheResults(const Session& s) {
  return !s.program.video.InGraphicsMode() && s.backend.KeysLeft() == 0 &&
         RowText(s.program.video.Text(), 17, 57, 71) == " Select Option ";
}

// --- Saving ------------------------------------------------------------

TEST(SaveFaults, DiskFullAtEveryByteOfASave) {
  Session s;
  s.dir.Write("TEST.MRV", kOldFile);
  s.Play(kToPlot + "Enter", Screen::Restart);  // the results page
  const DesignRecord before = s.program.record;
  const std::string text = DesignFileText(CollectDesignValues(before));
  for (std::size_t room = 0; room <= text.size(); ++room) {
    SCOPED_TRACE(::testing::Message() << "the disk takes " << room << " bytes");
    std::size_t taken = 0;
    SystemCalls filling;
    filling.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (taken == room) {
        errno = ENOSPC;
        return -1;
      }
      const std::size_t n = std::min(count, room - taken);
      taken += n;
      return ::write(fd, bytes, n);
    };
    {
      const ScopedSystemCalls calls(filling);
      s.Play("F5 \"test\" Enter Enter", Screen::Results);
    }
    if (room < text.size()) {
      EXPECT_EQ(s.program.error_code, err::kDiskFull);
      EXPECT_TRUE(ErrorScreenShows(s, err::kDiskFull));
      EXPECT_EQ(s.dir.Read("TEST.MRV"), kOldFile);
    } else {
      EXPECT_EQ(s.program.error_code, 0);
      EXPECT_EQ(s.dir.Read("TEST.MRV"), text);
    }
    EXPECT_EQ(s.dir.Listing(), "TEST.MRV");
    EXPECT_TRUE(SameRecord(s.program.record, before));
    EXPECT_TRUE(BackOnTheTitle(s) || room == text.size());
  }
}

// Between the listing and the Enter that ends the name, the folder goes
// away or stops taking new files.
TEST(SaveFaults, TheFolderChangesBetweenTheListingAndTheWrite) {
  const struct {
    const char* what;
    const char* name;
    int code;
    std::function<void(Session&)> change;
  } cases[] = {
      {"its folder removed", "designs/test", err::kPathNotFound,
       [](Session& s) { fs::remove_all(s.dir / "designs"); }},
      {"the current folder removed", "test", err::kPathFileAccess,
       [](Session& s) { fs::remove_all(s.dir.path()); }},
      {"made read-only", "test", err::kPathFileAccess, [](Session&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    fs::create_directory(s.dir / "designs");
    s.dir.Write("TEST.MRV", kOldFile);
    s.dir.Write("designs/TEST.MRV", kOldFile);
    s.Play(kToPlot + "Enter", Screen::Restart);
    const DesignRecord before = s.program.record;

    // A read-only folder refuses the new file, even to the super-user.
    SystemCalls read_only;
    bool refusing = false;
    read_only.open = [&](const char* path, int flags, mode_t mode) {
      if (refusing && (flags & O_CREAT) != 0) {
        errno = EROFS;
        return -1;
      }
      return ::open(path, flags, mode);
    };
    const ScopedSystemCalls calls(read_only);
    const std::string save = std::string("F5 \"") + c.name + "\"";
    s.backend.hook_at = Session::Count(save) + 1;  // the Enter after the name
    s.backend.hook = [&] {
      c.change(s);
      refusing = std::string(c.what) == "made read-only";
    };
    s.Play(save + " Enter Enter", Screen::Results);

    EXPECT_EQ(s.program.error_code, c.code);
    EXPECT_TRUE(ErrorScreenShows(s, c.code));
    EXPECT_TRUE(SameRecord(s.program.record, before));
    EXPECT_TRUE(BackOnTheTitle(s));
    if (fs::exists(s.dir.path())) {
      EXPECT_EQ(s.dir.Read("TEST.MRV"), kOldFile);
      const std::string left = s.dir.Listing();
      EXPECT_TRUE(left == "TEST.MRV designs" || left == "TEST.MRV") << left;
      if (fs::exists(s.dir / "designs")) {
        EXPECT_EQ(s.dir.Read("designs/TEST.MRV"), kOldFile);
      }
    }
    fs::create_directories(s.dir.path());  // for the session to tidy up
  }
}

// --- Design files that are no regular files ---------------------------

struct NotAFile {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::function<bool(const fs::path&)> still_there;
};

const NotAFile kNotFiles[] = {
    {"a folder", [](const fs::path& p) { fs::create_directory(p); },
     [](const fs::path& p) { return fs::is_directory(p); }},
    {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
     [](const fs::path& p) { return fs::is_fifo(p); }},
    {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
     [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/null"; }},
    {"a device without end", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
};

TEST(DesignFileFaults, ADesignFileThatIsNoRegularFile) {
  const testing::Watchdog watchdog(120);
  for (const NotAFile& c : kNotFiles) {
    SCOPED_TRACE(c.what);
    Session s;
    c.make(s.dir / "TEST.MRV");
    s.Play(kToPlot + "Enter", Screen::Restart);
    const DesignRecord before = s.program.record;

    // Loading it from the title, which keeps the design: the file cannot
    // be read.
    s.Play("F2 \"s\" \"test\" Enter Enter", Screen::Title);
    EXPECT_EQ(s.program.error_code, err::kPathFileAccess);
    EXPECT_TRUE(ErrorScreenShows(s, err::kPathFileAccess));
    EXPECT_TRUE(BackOnTheTitle(s));
    EXPECT_TRUE(c.still_there(s.dir / "TEST.MRV"));
    EXPECT_TRUE(SameRecord(s.program.record, before));

    // Saving over it: it is not replaced.
    s.Play("F5 \"test\" Enter Enter", Screen::Results);
    EXPECT_EQ(s.program.error_code, err::kPathFileAccess);
    EXPECT_TRUE(ErrorScreenShows(s, err::kPathFileAccess));
    EXPECT_TRUE(BackOnTheTitle(s));
    EXPECT_TRUE(c.still_there(s.dir / "TEST.MRV"));
    EXPECT_TRUE(SameRecord(s.program.record, before));
    EXPECT_EQ(s.dir.Listing(), "TEST.MRV");
  }
}

// --- Printers ----------------------------------------------------------

// A printer that fails at its third write: after two bands of a dump, or
// two lines of the report.
SystemCalls FailingThirdWrite(int errno_value, int& writes) {
  SystemCalls calls;
  calls.write = [errno_value, &writes](int fd, const void* bytes, std::size_t count) -> ssize_t {
    if (++writes == 3) {
      errno = errno_value;
      return -1;
    }
    return ::write(fd, bytes, count);
  };
  return calls;
}

TEST(PrinterFaults, APrinterThatFailsBetweenTwoBands) {
  const struct {
    const char* what;
    int errno_value;
    int code;
  } cases[] = {
      {"unplugged", ENODEV, err::kDeviceFault},
      {"gone with its reader", EPIPE, err::kDeviceFault},
      {"full", ENOSPC, err::kDiskFull},
      {"input/output error", EIO, err::kDeviceIoError},
  };
  const struct {
    const char* job;
    std::string road;  // from start-up to the key that prints
    Screen from;
    bool (*back)(const Session&);  // where the program goes on
  } jobs[] = {
      {"screen dump", kToPlot, Screen::Restart, BackOnThePlot},
      {"report", kToPlot + "Enter", Screen::Restart, BackOnTheResults},
  };
  for (const auto& job : jobs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << job.job << ", " << c.what);
      Session s;
      s.options.printers.lpt1 = (s.dir / "LPT1.PRN").string();
      s.program.options = s.options;
      s.Play(job.road, job.from);
      const DesignRecord before = s.program.record;
      int writes = 0;
      {
        const ScopedSystemCalls calls(FailingThirdWrite(c.errno_value, writes));
        s.Play("Shift+F1 Enter",
               std::string(job.job) == "report" ? Screen::OptionMenu : Screen::BodePlot);
      }
      EXPECT_EQ(s.program.error_code, c.code);
      EXPECT_TRUE(ErrorScreenShows(s, c.code));
      EXPECT_TRUE(job.back(s));
      EXPECT_EQ(writes, 3);
      EXPECT_TRUE(SameRecord(s.program.record, before));
      EXPECT_GT(s.dir.Read("LPT1.PRN").size(), 0u) << "the bands before the fault are printed";
    }
  }
}

// A printer on a FIFO whose reader stops reading: the pipe fills up and
// the dump fails with a device time-out once the time-out has passed,
// instead of holding the program for ever.
TEST(PrinterFaults, APrinterThatStopsTakingBytesTimesOut) {
  const testing::Watchdog watchdog(60);
  Session s;
  const fs::path fifo = s.dir / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  s.options.printers.lpt1 = fifo.string();
  s.options.printers.timeout_s = 0.5;
  s.program.options = s.options;
  s.Play(kToPlot, Screen::Restart);
  const DesignRecord before = s.program.record;
  s.program.dump.XScale = 3;  // far more than a pipe holds
  s.program.dump.YScale = 3;
  s.Play("Shift+F1 Enter", Screen::BodePlot);
  EXPECT_EQ(s.program.error_code, err::kDeviceTimeout);
  EXPECT_TRUE(ErrorScreenShows(s, err::kDeviceTimeout));
  EXPECT_TRUE(BackOnThePlot(s));
  EXPECT_TRUE(SameRecord(s.program.record, before));
  // The window was answered all along, and the status line said why the
  // program waited and then how the print ended.
  EXPECT_GE(s.backend.waits, 2);
  const std::string shown = fifo.string();
  EXPECT_EQ(
      s.backend.statuses,
      (std::vector<std::string>{"waiting for the printer at " + shown,
                                "printing to " + shown + " failed: error 24, device time-out"}));
  ::close(reader);

  // The report on a FIFO that nobody reads: not ready until the time-out.
  s.Play(kToPlot + "Enter", Screen::Title);
  s.Play("Shift+F1 Enter", Screen::OptionMenu);
  EXPECT_EQ(s.program.error_code, err::kDeviceTimeout);
  EXPECT_TRUE(ErrorScreenShows(s, err::kDeviceTimeout));
  EXPECT_TRUE(BackOnTheResults(s));
}

// Closing the window while a printer stalls: the wait is abandoned at once,
// the bands printed before stay printed, and the program ends.
TEST(PrinterFaults, AWindowClosedDuringAStallEndsTheProgram) {
  const testing::Watchdog watchdog(60);
  Session s;
  const fs::path fifo = s.dir / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  s.options.printers.lpt1 = fifo.string();
  s.program.options = s.options;
  s.Play(kToPlot, Screen::Restart);
  s.program.dump.XScale = 3;
  s.program.dump.YScale = 3;
  s.backend.on_wait = [] { throw EndProgram{0}; };
  s.backend.Keys({key::kShiftF1, key::kEnter});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunScreens(s.program, Screen::BodePlot), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(s.backend.waits, 1);
  EXPECT_EQ(s.backend.KeysLeft(), 1u) << "no key is read after the window closed";
  char band[256];
  EXPECT_GT(::read(reader, band, sizeof band), 0) << "the bands before the stall are printed";
  ::close(reader);
}

// A printer that is a command: each job goes to the command's standard
// input, byte for byte what a file receives; a command that fails is a
// device fault, and the program goes on.
TEST(PrinterCommands, EachJobGoesToTheCommandAndAFailingOneIsADeviceFault) {
  const testing::Watchdog watchdog(60);
  const struct {
    const char* job;
    std::string road;
    bool (*back)(const Session&);  // where the program goes on after a failure
  } jobs[] = {
      {"screen dump", kToPlot + "Shift+F1", BackOnThePlot},
      {"report", kToPlot + "Enter Shift+F1", BackOnTheResults},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.job);
    Session s;
    s.options.printers.lpt1 = (s.dir / "LPT1.PRN").string();
    s.program.options = s.options;
    s.Play(job.road, Screen::Restart);
    const std::string printed = s.dir.Read("LPT1.PRN");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(s.backend.statuses.back(),
              std::to_string(printed.size()) + " bytes printed to " + s.options.printers.lpt1);

    Session c;
    c.options.printers.lpt1 = "|cat > '" + (c.dir / "job.prn").string() + "'";
    c.program.options = c.options;
    c.Play(job.road, Screen::Restart);
    EXPECT_EQ(c.dir.Read("job.prn"), printed);
    EXPECT_EQ(c.backend.statuses.back(),
              std::to_string(printed.size()) + " bytes printed to " + c.options.printers.lpt1);
    EXPECT_EQ(c.program.error_code, 0);

    // The default printer, a file in the current folder, by its whole path.
    Session d;
    d.Play(job.road, Screen::Restart);
    EXPECT_EQ(d.backend.statuses.back(), std::to_string(printed.size()) + " bytes printed to " +
                                             (fs::current_path() / "LPT1.PRN").string());

    // Commands that fail, that cannot start, and that end with status 0
    // having taken part of the job or none of it.
    for (const char* failing : {"|false", "|cat >/dev/null; exit 3", "|no-such-printer-command",
                                "|head -c 10 > got", "|exit 0", "|true"}) {
      SCOPED_TRACE(failing);
      Session f;
      f.options.printers.lpt1 = failing;
      f.program.options = f.options;
      f.Play(job.road + " Enter", Screen::Restart);
      EXPECT_EQ(f.program.error_code, err::kDeviceFault);
      EXPECT_TRUE(ErrorScreenShows(f, err::kDeviceFault));
      EXPECT_TRUE(job.back(f));
      EXPECT_EQ(f.backend.statuses.front(),
                std::string("printing to ") + failing + " failed: error 25, device fault");
    }
  }
}

// A print that fails leaves the design as it was: the screen it was asked
// from comes back as the user left it, pixel for pixel (the plot with the
// scales the user had set, the step response, the results page with its
// menu), and takes its keys again.
TEST(PrinterFaults, AFailedPrintGoesBackToWhereItWasAsked) {
  const struct {
    const char* what;
    std::string keys;  // on the plot, up to the key that prints
    bool (*back)(const Session&);
  } cases[] = {
      {"Bode plot with its scales", "Left Left Up PgDn", BackOnThePlot},
      {"step response", "Right Tab", BackOnTheStepResponse},
      {"Bode plot after the step response", "Tab Tab Down", BackOnThePlot},
      {"results page", "Left Enter", BackOnTheResults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session as_left;
    as_left.Play(kToPlot, Screen::Restart);
    as_left.Play(c.keys, Screen::BodePlot);

    Session s;
    s.options.printers.lpt1 = (s.dir / "no-such-folder" / "LPT1.PRN").string();
    s.program.options = s.options;
    s.Play(kToPlot, Screen::Restart);
    const DesignRecord before = s.program.record;
    s.Play(c.keys + " Shift+F1 Enter", Screen::BodePlot);
    EXPECT_TRUE(ErrorScreenShows(s, err::kDeviceUnavailable));
    EXPECT_TRUE(c.back(s));
    EXPECT_TRUE(SameRecord(s.program.record, before));
    EXPECT_EQ(s.program.plot.decade_exponent, as_left.program.plot.decade_exponent);
    EXPECT_EQ(s.program.plot.magnitude_range, as_left.program.plot.magnitude_range);
    EXPECT_EQ(s.program.plot.vertical_offset, as_left.program.plot.vertical_offset);
    EXPECT_EQ(s.program.plot.plot_mode, as_left.program.plot.plot_mode);
    EXPECT_TRUE(RenderPicture(s.program.video) == RenderPicture(as_left.program.video))
        << "the screen differs from the one the print was asked from";
  }
}

}  // namespace
}  // namespace morva
