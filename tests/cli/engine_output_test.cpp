#include "cli/engine_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace morva
