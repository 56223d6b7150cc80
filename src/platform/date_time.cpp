/*
 * Turns fixed-form text into a checked date and time, reads the local clock, and counts seconds
 * since midnight. Parsing matches the text against a shape first, which lets the digit arithmetic
 * run unchecked, and then tests the ranges with the leap-year and month-length helpers.
 */
#include "platform/date_time.h"

#include <chrono>
#include <ctime>

namespace morva {

namespace {

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; ParseDateTime tests it before calling here.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  DateTime dt{number(0, 4),  number(5, 2),  number(8, 2),
              number(11, 2), number(14, 2), number(17, 2)};
  // "2023-02-29 00:00:00" fits the shape but fails here, as day 29 exceeds 28.
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month) ||
      dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
    return std::nullopt;
  }
  return dt;
}

LocalTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Flooring keeps the fraction in [0, 1), and both parts come from one clock reading, so they
  // describe the same second.
  const auto since = now.time_since_epoch();
  const double fraction =
      std::chrono::duration<double>(since - std::chrono::floor<std::chrono::seconds>(since))
          .count();
  return {DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec},
          fraction};
}

double SecondsOfDay(const DateTime& at, double fraction_s) {
  return at.hour * 3600.0 + at.minute * 60.0 + at.second + fraction_s;
}

}  // namespace morva
