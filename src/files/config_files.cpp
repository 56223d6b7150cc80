#include "files/config_files.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "files/file_names.h"
#include "files/number_fields.h"
#include "platform/run_error.h"

namespace morva {

namespace {

// The first `count` numbers of a configuration file as single-precision
// values. A file that cannot give them all raises: missing 53, a folder or
// unreadable 75, ending early 62, a field that is not a number 2, a number
// beyond single precision 6.
template <std::size_t count>
std::array<float, count> ReadConfigNumbersOrFail(const std::filesystem::path& file) {
  std::istringstream in = OpenToRead(file);
  NumberFieldReader reader(in);
  std::array<float, count> numbers{};
  for (float& number : numbers) {
    const double value = reader.NextNumber();
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) Fail(err::kOverflow);
    number = static_cast<float>(value);
  }
  return numbers;
}

// The same numbers, or none when the file cannot give them all.
template <std::size_t count>
std::optional<std::array<float, count>> ReadConfigNumbers(const std::filesystem::path& file) {
  try {
    return ReadConfigNumbersOrFail<count>(file);
  } catch (const RunError&) {
    return std::nullopt;
  }
}

DumpSettings DumpSettingsOf(const std::array<float, 10>& v) {
  DumpSettings settings;
  settings.PrinterKind = RoundToInt16(v[0]);
  settings.PrinterPort = RoundToInt16(v[1]);
  settings.PrinterMode = RoundToInt16(v[2]);
  settings.XScale = v[3];
  settings.YScale = v[4];
  settings.InvertDots = RoundToInt16(v[5]);
  settings.RotateImage = RoundToInt16(v[6]);
  settings.NoFormFeed = RoundToInt16(v[7]);
  settings.ScreenMaxX = RoundToInt16(v[8]);
  settings.ScreenMaxY = RoundToInt16(v[9]);
  return settings;
}

}  // namespace

DumpSettings DefaultDumpSettings() {
  DumpSettings s;
  s.PrinterKind = 3;  // HP PCL raster graphics at a chosen resolution
  s.PrinterPort = 0;  // LPT1
  s.PrinterMode = 1;  // 100 dpi: the picture comes out 6.4 inches wide
  s.XScale = 1;
  s.YScale = 1;
  s.InvertDots = 0;
  s.RotateImage = 0;
  s.NoFormFeed = 0;
  s.ScreenMaxX = 639;
  s.ScreenMaxY = 349;
  return s;
}

ProgramConfig DefaultProgramConfig() {
  return {1, 7, 0};
}

std::int16_t RoundToInt16(float value) {
  const double v = value;
  double r = std::floor(v + 0.5);
  if (r - v == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
  if (r < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  if (r > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(r);
}

void ReadDisplayConfig(DumpSettings& settings, const std::filesystem::path& file) {
  const auto n = ReadConfigNumbers<10>(file);
  settings = n ? DumpSettingsOf(*n) : DefaultDumpSettings();
}

DumpSettings ReadNamedDisplayConfig(const std::filesystem::path& file) {
  return DumpSettingsOf(ReadConfigNumbersOrFail<10>(file));
}

void ReadProgramConfig(ProgramConfig& config, const std::filesystem::path& file) {
  const auto n = ReadConfigNumbers<3>(file);
  if (!n) {
    config = DefaultProgramConfig();
    return;
  }
  config = {(*n)[0], (*n)[1], (*n)[2]};
}

}  // namespace morva
