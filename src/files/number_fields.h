#pragma once

#include <istream>
#include <string>

namespace morva {

// What reading one number field of a text file found.
enum class FieldStatus {
  kNumber,      // a number; `value` holds it
  kEndOfFile,   // the file ended before the field began
  kNotANumber,  // a field that is empty or is not a number
};

struct NumberFieldResult {
  FieldStatus status = FieldStatus::kEndOfFile;
  double value = 0;
};

// Reads the numbers of the design file and the configuration files, one field
// at a time: blanks, tabs and line ends before a field are skipped; a field
// ends at a comma, a blank or a line end (a comma after the blanks that end a
// field belongs to that field); a field is an optional sign, digits with at
// most one decimal point, and an optional exponent introduced by "E" or "D"
// in either case; a field of more than 400 characters is not a number. A
// Ctrl-Z ends the file, as old editors wrote it. Nothing after the field
// asked for is read. A number beyond double range reads as an infinite
// value; the caller decides what it makes of it.
class NumberFieldReader {
 public:
  explicit NumberFieldReader(std::istream& in) : in_(in) {}
  NumberFieldResult Next();
  // The number of the next field; a file that ends first raises 62, a field
  // that is not a number raises 2.
  double NextNumber();

 private:
  std::istream& in_;
};

// Whether a whole field text is a number in the form above, and its value.
bool ParseNumberField(const std::string& field, double& value);

}  // namespace morva
