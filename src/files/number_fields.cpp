#include "files/number_fields.h"

#include "platform/run_error.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace morva {

namespace {

constexpr int kCtrlZ = 26;

bool IsBlank(int c) {
  return c == ' ' || c == '\t';
}
bool IsLineEnd(int c) {
  return c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool ParseNumberField(const std::string& field, double& value) {
  std::string text;  // the field with "D" exponents spelt as "e" for strtod
  std::size_t i = 0;
  const std::size_t n = field.size();
  if (i < n && (field[i] == '+' || field[i] == '-')) text += field[i++];
  bool mantissa_digits = false;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(field[i])) {
      mantissa_digits = true;
    } else if (field[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    text += field[i];
  }
  if (!mantissa_digits) return false;
  if (i < n) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
    if (letter != 'E' && letter != 'D') return false;
    text += 'e';
    ++i;
    if (i < n && (field[i] == '+' || field[i] == '-')) text += field[i++];
    const std::size_t first_digit = i;
    for (; i < n && IsDigit(field[i]); ++i) text += field[i];
    if (i == first_digit || i != n) return false;
  }
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

double NumberFieldReader::NextNumber() {
  const NumberFieldResult field = Next();
  if (field.status == FieldStatus::kEndOfFile) Fail(err::kInputPastEnd);
  if (field.status == FieldStatus::kNotANumber) Fail(err::kIncorrectData);
  return field.value;
}

NumberFieldResult NumberFieldReader::Next() {
  std::streambuf* buf = in_.rdbuf();
  if (buf == nullptr || !in_.good()) return {FieldStatus::kEndOfFile, 0};
  constexpr int eof = std::char_traits<char>::eof();
  int c = buf->sgetc();
  while (c != eof && (IsBlank(c) || IsLineEnd(c))) c = buf->snextc();
  if (c == eof || c == kCtrlZ) {
    in_.setstate(std::ios::eofbit);
    return {FieldStatus::kEndOfFile, 0};
  }

  // No number needs more characters than this; a longer field is read to
  // its end without being kept, so a damaged file cannot fill the memory.
  constexpr std::size_t kLongestNumber = 400;
  std::string field;
  bool too_long = false;
  while (c != eof && c != kCtrlZ && c != ',' && !IsBlank(c) && !IsLineEnd(c)) {
    if (field.size() < kLongestNumber) {
      field += static_cast<char>(c);
    } else {
      too_long = true;
    }
    c = buf->snextc();
  }
  // Blanks that end a field, and one comma after them, belong to the field.
  while (c != eof && IsBlank(c)) c = buf->snextc();
  if (c == ',') buf->sbumpc();

  double value = 0;
  if (too_long || !ParseNumberField(field, value)) return {FieldStatus::kNotANumber, 0};
  return {FieldStatus::kNumber, value};
}

}  // namespace morva
