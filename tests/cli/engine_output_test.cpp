#include "cli/engine_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace morva {
namespace {

// Every float prints as a short text that reads back to the same bits; a
// whole number without a fraction.
TEST(EngineOutput, JsonNumbersReadBackToTheirFloats) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {15000, "15000"},
      {-3, "-3"},
      {0, "0"},
      {-0.0f, "-0.0"},
      {4.7e-8f, "4.7e-08"},
      {0.796f, "0.796"},
      {16777216, "16777216"},
      {1e20f, "1e+20"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-27.541077f, "-27.541077"},
  };
  for (const auto& c : cases) {
    const std::string text = FloatJson(c.value).dump();
    EXPECT_EQ(text, c.text);
    const float back = nlohmann::json::parse(text).get<float>();
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text;
  }
  EXPECT_EQ(FloatJson(std::nullopt).dump(), "null");
}

// The quick reading of the shortest text is the library's reading of it,
// bit for bit, over floats of every exponent and sign.
TEST(EngineOutput, ShortestDoubleIsTheShortestTextRead) {
  std::mt19937 source(31);
  const auto check = [](float value) {
    const double read = std::strtod(FloatText(value).c_str(), nullptr);
    const double quick = ShortestDouble(value);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(read))
        << FloatText(value);
  };
  for (int i = 0; i < 1000000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(source()));
    if (std::isfinite(value)) check(value);
  }
  for (float value : {0.0f, -0.0f, 1.0f, 0.1f, 1e22f, 1e-22f, 4.7e-8f, 9709.66f,
                      std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                      std::numeric_limits<float>::denorm_min()}) {
    check(value);
    check(-value);
  }
  // What is not a finite number stays what it is (and prints as null).
  EXPECT_EQ(ShortestDouble(std::numeric_limits<float>::infinity()),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(ShortestDouble(-std::numeric_limits<float>::infinity()),
            -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(ShortestDouble(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace morva
