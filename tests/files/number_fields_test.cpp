/*
 * Feeds short texts to NumberFieldReader and checks the sequence of numbers, refused fields and
 * end of file it reports. ReadAll turns that sequence into one string, so each table row pairs an
 * input with its whole outcome. A refused field is consumed, and reading goes on with the next
 * one.
 */
#include "files/number_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace morva {
namespace {

// Reads fields until the end (at most eight) and spells what came out.
std::string ReadAll(const std::string& text) {
  std::istringstream in(text);
  NumberFieldReader reader(in);
  std::string out;
  // The limit ends the loop even if a reader never reaches the end.
  for (int i = 0; i < 8; ++i) {
    const NumberFieldResult f = reader.Next();
    if (!out.empty()) out += ' ';
    if (f.status == FieldStatus::kEndOfFile) return out + "end";
    if (f.status == FieldStatus::kNotANumber) {
      out += "bad";
      continue;
    }
    char number[64];
    // Nine digits hide the last-bit noise of a double: .796000003814697 comes out as 0.796000004.
    std::snprintf(number, sizeof number, "%.9g", f.value);
    out += number;
  }
  return out;
}

TEST(NumberFieldReader, FieldsOfTheFileFormats) {
  struct Case {
    const char* text;
    const char* fields;
  };
  // Blanks and line ends may repeat, but two commas enclose an empty field, which is refused.
  const Case cases[] = {
      {"1,2,3", "1 2 3 end"},
      {"1\r\n2\r\n3\r\n", "1 2 3 end"},
      {"1\n2\n3", "1 2 3 end"},
      {"  1  ,  2 \t3", "1 2 3 end"},
      {"\r\n\r\n   -4.5\r\n", "-4.5 end"},
      {"+.5 5. -0", "0.5 5 -0 end"},
      {"4.7E-08,4.7D-08,4.7e-8,4.7d-8,47D-9", "4.7e-08 4.7e-08 4.7e-08 4.7e-08 4.7e-08 end"},
      {"1E+3 2D3 1e0", "1000 2000 1 end"},
      {".796000003814697", "0.796000004 end"},
      {"1,,2", "1 bad 2 end"},
      {",5", "bad 5 end"},
      {"abc 7", "bad 7 end"},
      {"1.2.3", "bad end"},
      {"1E", "bad end"},
      {"E5", "bad end"},
      {".", "bad end"},
      {"-", "bad end"},
      {"1E5.5", "bad end"},
      {"12abc", "bad end"},
      {"0x10", "bad end"},
      {"3\x1a"
       "4",
       "3 end"},
      {"", "end"},
      {"  \r\n\t", "end"},
      {"1e400 -1D400", "inf -inf end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.text), c.fields) << "text: \"" << c.text << "\"";
  }
  // A field longer than any number is refused, and reading goes on after it.
  EXPECT_EQ(ReadAll("1" + std::string(399, '0') + " 2"), "inf 2 end");
  EXPECT_EQ(ReadAll(std::string(100000, '7') + ",2"), "bad 2 end");
}

TEST(NumberFieldReader, ReadsNothingAfterTheFieldAskedFor) {
  std::istringstream in("5,rest of the line\r\nmore");
  NumberFieldReader reader(in);
  EXPECT_EQ(reader.Next().value, 5);
  // The comma is consumed with its field and nothing more, so other code can continue on the same
  // stream.
  EXPECT_EQ(in.get(), 'r');
}

}  // namespace
}  // namespace morva
