#include "design/standard_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::ErrorCode;

StandardSeries Series(const char* name) {
  const std::optional<StandardSeries> series = FindStandardSeries(name);
  EXPECT_TRUE(series) << name;
  return series.value_or(StandardSeries{});
}

bool Holds(const StandardSeries& series, int value) {
  return std::find(series.values.begin(), series.values.end(), value) != series.values.end();
}

TEST(StandardSeries, PublishedTablesCountsAndNamedValues) {
  const struct {
    const char* name;
    int count;
    int digits;
    std::vector<int> named;  // values of the published list
  } cases[] = {
      {"E6", 6, 2, {10, 15, 22, 33, 47, 68}},
      {"E12", 12, 2, {10, 12, 27, 39, 56, 82}},
      {"E24", 24, 2, {11, 13, 27, 30, 33, 36, 39, 43, 47, 51, 82, 91}},
      {"E48", 48, 3, {100, 105, 121, 147, 348, 464, 681, 953}},
      {"E96", 96, 3, {100, 102, 137, 249, 301, 499, 787, 976}},
      {"E192", 192, 3, {100, 101, 104, 187, 493, 759, 920, 988}},
  };
  ASSERT_EQ(AllStandardSeries().size(), 6u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const StandardSeries s = Series(c.name);
    EXPECT_EQ(AllStandardSeries()[i].name, c.name) << "in order";
    EXPECT_EQ(s.values.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(s.digits, c.digits);
    EXPECT_TRUE(std::is_sorted(s.values.begin(), s.values.end()));
    EXPECT_EQ(std::adjacent_find(s.values.begin(), s.values.end()), s.values.end());
    EXPECT_EQ(s.values.front(), c.digits == 2 ? 10 : 100);
    for (int v : c.named) EXPECT_TRUE(Holds(s, v)) << v;
  }
}

// Each series is every second value of the next finer one (E6 in E12 in
// E24, E48 in E96 in E192).
TEST(StandardSeries, CoarserSeriesAreEverySecondValueOfTheFinerOnes) {
  const std::pair<const char*, const char*> pairs[] = {
      {"E6", "E12"}, {"E12", "E24"}, {"E48", "E96"}, {"E96", "E192"}};
  for (const auto& [coarse, fine] : pairs) {
    const StandardSeries c = Series(coarse);
    const StandardSeries f = Series(fine);
    ASSERT_EQ(f.values.size(), 2 * c.values.size()) << fine;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(c.values[i], f.values[2 * i]) << coarse << " in " << fine << " at " << i;
    }
  }
}

// The published values that a plain rounding of 10^(i/n) to the series'
// digits does not give, and only those.
TEST(StandardSeries, ValuesThatAreNotAPlainRounding) {
  const struct {
    const char* name;
    std::vector<int> off;
  } cases[] = {
      {"E6", {33, 47}},
      {"E12", {27, 33, 39, 47, 82}},
      {"E24", {27, 30, 33, 36, 39, 43, 47, 82}},
      {"E48", {}},
      {"E96", {}},
      {"E192", {920}},
  };
  for (const auto& c : cases) {
    const StandardSeries s = Series(c.name);
    const double n = static_cast<double>(s.values.size());
    const double scale = s.digits == 2 ? 10.0 : 100.0;
    std::vector<int> off;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const int rounded = static_cast<int>(std::lround(std::pow(10.0, i / n) * scale));
      if (rounded != s.values[i]) off.push_back(s.values[i]);
    }
    EXPECT_EQ(off, c.off) << c.name;
  }
}

TEST(StandardSeries, NamesInEitherCase) {
  EXPECT_EQ(FindStandardSeries("e24")->name, "E24");
  EXPECT_EQ(FindStandardSeries("E192")->values.size(), 192u);
  for (const char* name : {"", "E", "E10", "E24 ", "24", "E1920", "X24"}) {
    EXPECT_FALSE(FindStandardSeries(name)) << "'" << name << "'";
  }
}

TEST(StandardSeries, NearestOnALogarithmicScale) {
  const struct {
    const char* series;
    double value;
    double nearest;
  } cases[] = {
      // Across decades, up and down.
      {"E12", 9900, 10000},
      {"E12", 9000, 8200},
      {"E6", 0.00105e-6, 1.0e-9},
      {"E6", 8.5e-9, 1.0e-8},
      {"E6", 8.2e-9, 6.8e-9},
      {"E24", 0.95, 0.91},
      {"E24", 0.96, 1.0},
      {"E96", 9.9, 10},
      {"E192", 9.93, 9.88},
      {"E192", 9.95, 10.0},
      // Values of the series stay themselves, in any decade.
      {"E24", 4.7e-8, 4.7e-8},
      {"E24", 1000, 1000},
      {"E24", 1, 1},
      {"E48", 1.21e6, 1.21e6},
      {"E192", 920, 920},
      {"E192", 9.2e-12, 9.2e-12},
      // Nearer on the logarithmic scale, not the linear one: the geometric
      // mean of 1.0 and 1.5 is 1.2247, the linear one 1.25.
      {"E6", 1.224, 1.0},
      {"E6", 1.2248, 1.5},
      {"E12", 14481.9, 15000},
      {"E24", 14481.9, 15000},
      {"E12", 4.6315e-8, 4.7e-8},
      {"E48", 14481.9, 14700},
      // Tiny and huge values keep their decade.
      {"E12", 3.3e-30, 3.3e-30},
      {"E12", 1.25e30, 1.2e30},
      {"E24", 1e-45, 1e-45},
  };
  for (const auto& c : cases) {
    const double got = NearestStandardValue(c.value, Series(c.series));
    EXPECT_NEAR(got, c.nearest, c.nearest * 1e-12) << c.value << " in " << c.series;
  }
}

// Between two neighbours the boundary is their geometric mean: a hair
// below it gives the lower value, a hair above the upper one. (No product of
// two neighbours is a square, so no value lies exactly on a boundary; the
// rule gives such a tie to the lower one.)
TEST(StandardSeries, TheBoundaryIsTheGeometricMean) {
  const struct {
    const char* series;
    double lower, upper;
  } cases[] = {
      {"E12", 12000, 15000}, {"E6", 6.8e-9, 1e-8},   {"E24", 9.1, 10},
      {"E192", 9.2, 9.31},   {"E48", 1e-6, 1.05e-6},
  };
  for (const auto& c : cases) {
    const double mean = std::sqrt(c.lower * c.upper);
    const StandardSeries s = Series(c.series);
    EXPECT_EQ(NearestStandardValue(mean * (1 - 1e-12), s), c.lower) << c.series << " " << mean;
    EXPECT_EQ(NearestStandardValue(mean * (1 + 1e-12), s), c.upper) << c.series << " " << mean;
  }
}

TEST(StandardSeries, ValuesWithoutALogarithmAreError5) {
  const StandardSeries e24 = Series("E24");
  for (double value : {0.0, -1.0, -1e-9, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(ErrorCode([&] { NearestStandardValue(value, e24); }), err::kIllegalFunctionCall)
        << value;
  }
}

// The standard values are the doubles a typed decimal gives, so that a part
// stored as a float is the float of its printed value.
TEST(StandardSeries, ValuesAreTheDoublesOfTheirDecimals) {
  EXPECT_EQ(NearestStandardValue(4.6e-8, Series("E12")), 4.7e-8);
  EXPECT_EQ(NearestStandardValue(3.31e-12, Series("E24")), 3.3e-12);
  EXPECT_EQ(NearestStandardValue(1.4e5, Series("E96")), 1.40e5);
  EXPECT_EQ(static_cast<float>(NearestStandardValue(4.6e-8, Series("E12"))), 0.047e-6f);
}

}  // namespace
}  // namespace morva
