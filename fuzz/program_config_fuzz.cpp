// MORVA.CFG on any bytes: the reader never fails. It gives the first three
// numbers of the file as single-precision values, as the number fields of
// the design file read them, or exactly the built-in settings when the file
// cannot give all three.

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "files/config_files.h"
#include "files/number_fields.h"
#include "fuzz_support.h"
#include "platform/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morva;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto file = fuzz::WriteScratchFile("MORVA.CFG", text);

  ProgramConfig config{-2, -3, -4};
  try {
    ReadProgramConfig(config, file);
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(false, "the reader raised " + std::to_string(failure.code));
  }

  // The three numbers as the number fields give them, when they all are
  // numbers within single precision.
  std::istringstream in(text);
  NumberFieldReader reader(in);
  std::array<float, 3> items = {0, 0, 0};
  bool readable = size <= (1 << 20);
  for (int i = 1; i <= 3 && readable; ++i) {
    const NumberFieldResult field = reader.Next();
    readable = field.status == FieldStatus::kNumber &&
               std::fabs(field.value) <= std::numeric_limits<float>::max();
    if (readable) items[static_cast<std::size_t>(i - 1)] = static_cast<float>(field.value);
  }
  const ProgramConfig expected =
      readable ? ProgramConfig{items[0], items[1], items[2]} : DefaultProgramConfig();
  FUZZ_REQUIRE(config == expected, "items " + std::to_string(config.plot_background) + " " +
                                       std::to_string(config.grid_colour) + " " +
                                       std::to_string(config.closed_loop_scaling));
  return 0;
}
