#pragma once

#include <optional>
#include <span>
#include <string_view>

// The standard values of resistors and capacitors: the E series of IEC
// 60063 as published, E6 to E24 with two significant digits and E48 to
// E192 with three. Several published values differ from a plain rounding
// of 10^(i/n) (in E24 2.7, 3.0, 3.3, 3.6, 3.9, 4.3, 4.7 and 8.2; in E192
// 9.20), so the tables are the lists themselves.
namespace morva {

struct StandardSeries {
  std::string_view name;  // "E24"
  int digits;             // significant digits of each value: 2 or 3
  // One decade of values as whole numbers of those digits, rising: E24
  // holds 10, 11, 12, ..., 91 for 1.0 to 9.1.
  std::span<const int> values;
};

// The six series, from E6 to E192.
std::span<const StandardSeries> AllStandardSeries();

// The series of a name ("E24", also "e24"); none for any other.
std::optional<StandardSeries> FindStandardSeries(std::string_view name);

// The value of the series nearest to `value` on a logarithmic scale, in any
// decade: of the two neighbours the one whose ratio to `value` is smaller,
// the lower one when both are equal. 9900 in E12 gives 10000, 1.05E-09 in
// E6 gives 1E-09. A value that is not positive, or not finite, has no
// logarithm: error 5.
double NearestStandardValue(double value, const StandardSeries& series);

}  // namespace morva
