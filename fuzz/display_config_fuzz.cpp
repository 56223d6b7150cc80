// DISPLAY.CFG on any bytes. Start-up's reader never fails: it gives the
// settings the file holds or, when the file cannot give all ten numbers,
// exactly the built-in ones. The reader of a file named on the command line
// gives the same settings or raises one of its codes, and reading the same
// file twice gives the same settings.

#include <string>

#include "dump/dump_settings.h"
#include "files/config_files.h"
#include "fuzz_support.h"
#include "platform/run_error.h"

namespace {

using namespace morva;

bool Same(const DumpSettings& a, const DumpSettings& b) {
  // The scales compare as numbers; a file cannot give a NaN.
  return a.PrinterKind == b.PrinterKind && a.PrinterPort == b.PrinterPort &&
         a.PrinterMode == b.PrinterMode && a.XScale == b.XScale && a.YScale == b.YScale &&
         a.InvertDots == b.InvertDots && a.RotateImage == b.RotateImage &&
         a.NoFormFeed == b.NoFormFeed && a.ScreenMaxX == b.ScreenMaxX &&
         a.ScreenMaxY == b.ScreenMaxY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file =
      fuzz::WriteScratchFile("DISPLAY.CFG", {reinterpret_cast<const char*>(data), size});

  DumpSettings at_start_up;
  at_start_up.PrinterKind = -77;  // none of the values a reading leaves
  try {
    ReadDisplayConfig(at_start_up, file);
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(false, "start-up's reader raised " + std::to_string(failure.code));
  }
  DumpSettings twice;
  ReadDisplayConfig(twice, file);
  FUZZ_REQUIRE(Same(twice, at_start_up), "the same file read otherwise the second time");

  try {
    const DumpSettings named = ReadNamedDisplayConfig(file);
    FUZZ_REQUIRE(Same(named, at_start_up), "the two readers disagree");
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(failure.code == err::kIncorrectData || failure.code == err::kInputPastEnd ||
                     failure.code == err::kOverflow || failure.code == err::kPathFileAccess,
                 "code " + std::to_string(failure.code));
    FUZZ_REQUIRE(Same(at_start_up, DefaultDumpSettings()),
                 "a file that cannot be read did not leave the built-in settings");
  }
  return 0;
}
