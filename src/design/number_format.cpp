#include "design/number_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace morva {

namespace {

// Writes a value rounded to `digits` significant digits in the general
// number format; `exponent_letter` is 'E' for 32-bit values, 'D' for 64-bit.
std::string FormatGeneral(double value, int digits, char exponent_letter) {
  if (value == 0.0) return "0";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";

  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(value));
  // buffer: d.ddddde[+-]xx
  std::string mantissa;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int significant = static_cast<int>(mantissa.size());

  std::string out = value < 0 ? "-" : "";
  const bool fixed =
      exponent >= 0 ? exponent + 1 <= digits : (-exponent - 1) + significant <= digits;
  if (fixed) {
    if (exponent >= 0) {
      if (significant <= exponent + 1) {
        out += mantissa + std::string(exponent + 1 - significant, '0');
      } else {
        out += mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
      }
    } else {
      out += "." + std::string(-exponent - 1, '0') + mantissa;
    }
    return out;
  }
  out += mantissa.substr(0, 1);
  if (significant > 1) out += "." + mantissa.substr(1);
  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "%c%c%02d", exponent_letter,
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exponent_text;
}

}  // namespace

std::string NumberText(float value) {
  return FormatGeneral(value, 7, 'E');
}

std::string NumberText64(double value) {
  return FormatGeneral(value, 15, 'D');
}

std::string GeneralNumber(float value) {
  const std::string text = NumberText(value);
  return (value < 0 ? "" : " ") + text + " ";
}

namespace {

// A value in a fixed field, rounded (half away from zero) from the
// `significant` decimal digits its precision holds, so that the binary noise
// beyond them never decides a rounding: 35708.7f shows as 35708.700, and
// 10700500 / 1000000 as 10.701 with three decimals.
std::string RoundedField(double value, int significant, int before, int after) {
  const std::size_t width = static_cast<std::size_t>(after > 0 ? before + 1 + after : before);
  std::string number;
  if (!std::isfinite(value)) {
    number = std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf";
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", significant - 1, std::fabs(value));
    // text: d.ddd...e[+-]xx; the value is mantissa * 10^(exponent - significant + 1).
    unsigned long long mantissa = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p) {
      if (*p != '.') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    // The scale of the mantissa in units of 10^-after.
    const int scale = std::atoi(p + 1) - (significant - 1) + after;
    std::string digits;
    if (scale >= 0) {
      digits = std::to_string(mantissa) + std::string(static_cast<std::size_t>(scale), '0');
    } else if (scale >= -significant) {
      unsigned long long divisor = 1;
      for (int i = 0; i < -scale; ++i) divisor *= 10;
      digits = std::to_string((mantissa + divisor / 2) / divisor);
    } else {
      digits = "0";
    }
    const std::size_t decimals = static_cast<std::size_t>(after);
    if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    number = value < 0 ? "-" : "";
    const std::string whole = digits.substr(0, digits.size() - decimals);
    // A field with no position before the point shows no zero there: ".0001".
    if (before > 0 || whole != "0") number += whole;
    if (after > 0) number += "." + digits.substr(digits.size() - decimals);
  }
  if (number.size() > width) return "%" + number;
  return std::string(width - number.size(), ' ') + number;
}

}  // namespace

std::string FixedField(double value, int before, int after) {
  return RoundedField(value, 15, before, after);
}

std::string SingleField(float value, int before, int after) {
  return RoundedField(value, 7, before, after);
}

float ReadTypedNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::string number;
  if (i < n && text[i] == '-') number += text[i++];
  bool digits = false;
  bool point = false;
  while (i < n &&
         (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !point))) {
    if (text[i] == '.') {
      point = true;
    } else {
      digits = true;
    }
    number += text[i++];
  }
  if (!digits) return 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && text[j] == '-') exponent += text[j++];
    const std::size_t first_digit = j;
    while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) exponent += text[j++];
    if (j > first_digit) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  // A number beyond single precision reads as no number at all.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return 0;
  return static_cast<float>(value);
}

}  // namespace morva
