#pragma once

#include <optional>
#include <string_view>

namespace morva {

// A local calendar date and time of day, as the report header prints it.
struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateTime&) const = default;
};

// Reads the form "YYYY-MM-DD HH:MM:SS"; none when the text is not a real date
// and time.
[[nodiscard]] std::optional<DateTime> ParseDateTime(std::string_view text);

// The machine's local date and time, with the fraction of the current second.
struct LocalTime {
  DateTime at;
  double fraction_s = 0;
};
[[nodiscard]] LocalTime LocalNow();

// Seconds since midnight of a time of day, with the fraction of its second.
[[nodiscard]] double SecondsOfDay(const DateTime& at, double fraction_s);

}  // namespace morva
