// Names of design and configuration files that are FIFOs or devices: reading
// must neither block nor read for ever.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/config_files.h"
#include "files/design_file.h"
#include "support/design_fixture.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::ErrorCode;
using testing::TempDir;

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a reader
// that simply opened the name would hang the test.
TEST(NotARegularFile, ADesignFileThatIsAFifoOrADeviceCannotBeRead) {
  const TempDir dir("morva-fifo");
  ASSERT_EQ(::mkfifo((dir / "TEST.MRV").c_str(), 0644), 0);
  DesignRecord record = testing::StandardTestComponents(kActiveLoop, 1);
  // The copy lets one byte comparison cover the whole record, so a partly stored design shows
  // whichever field it touched.
  const DesignRecord before = record;
  DesignFlags flags;
  EXPECT_EQ(ErrorCode([&] { ReadDesignFile(record, flags, dir.Typed("test")); }),
            err::kPathFileAccess);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  EXPECT_EQ(flags.loaded_from_file, 0);
  // A name that leads to a device that never ends.
  std::filesystem::create_symlink("/dev/zero", dir / "ZERO.MRV");
  // The name is a symbolic link, so its target is what must be judged. Reading until end of file
  // would never finish there.
  EXPECT_EQ(ErrorCode([&] { ReadDesignFile(record, flags, dir.Typed("zero")); }),
            err::kPathFileAccess);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST(NotARegularFile, ConfigurationFilesThatAreFifosLeaveTheDefaults) {
  const TempDir dir("morva-fifo");
  ASSERT_EQ(::mkfifo((dir / "DISPLAY.CFG").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "MORVA.CFG").c_str(), 0644), 0);
  DumpSettings dump, default_dump;
  ReadDisplayConfig(dump, (dir / "DISPLAY.CFG").string());
  // A missing file supplies the defaults for comparison, so this test need not repeat their
  // values. Both FIFO reads must return without an error and without waiting for a writer.
  ReadDisplayConfig(default_dump, (dir / "NO SUCH FILE").string());
  EXPECT_EQ(dump.PrinterKind, default_dump.PrinterKind);
  EXPECT_EQ(dump.ScreenMaxX, default_dump.ScreenMaxX);
  ProgramConfig config, default_config;
  ReadProgramConfig(config, (dir / "MORVA.CFG").string());
  ReadProgramConfig(default_config, (dir / "NO SUCH FILE").string());
  EXPECT_EQ(config, default_config);
}

}  // namespace
}  // namespace morva
