#include "files/config_files.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>

#include "files/file_names.h"
#include "files/number_fields.h"

namespace morva {

namespace {

// The first `count` numbers of a configuration file as single-precision
// values, or none when the file cannot give them all.
template <std::size_t count>
std::optional<std::array<float, count>> ReadConfigNumbers(const std::filesystem::path& file) {
  const auto found = FindFileIgnoringCase(file);
  std::error_code ec;
  if (!found || std::filesystem::is_directory(*found, ec)) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  NumberFieldReader reader(in);
  std::array<float, count> numbers{};
  for (float& number : numbers) {
    const NumberFieldResult field = reader.Next();
    if (field.status != FieldStatus::kNumber) return std::nullopt;
    if (!(std::fabs(field.value) <= std::numeric_limits<float>::max())) return std::nullopt;
    number = static_cast<float>(field.value);
  }
  return numbers;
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

std::array<float, 4> DefaultProgramConfig() {
  return {0, 1, 7, 0};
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
  if (!n) {
    settings = DefaultDumpSettings();
    return;
  }
  const std::array<float, 10>& v = *n;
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
}

void ReadProgramConfig(std::array<float, 4>& config, const std::filesystem::path& file) {
  const auto n = ReadConfigNumbers<3>(file);
  if (!n) {
    config = DefaultProgramConfig();
    return;
  }
  config = {0, (*n)[0], (*n)[1], (*n)[2]};
}

}  // namespace morva
