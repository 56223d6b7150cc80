// Number fields as text, both ways. Read: a design or configuration file's
// field, a whole file of fields, and the text typed into a numeric input
// field give a number or "not a number", never a NaN, and a typed number
// never a value beyond single precision. Written: any 32-bit value in the
// general format and in the fixed fields of the screens and the report,
// which keep their width or show "%" before a value too wide; a value
// written to a design file reads back as itself.

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "design/number_format.h"
#include "files/number_fields.h"
#include "fuzz_support.h"
#include "platform/run_error.h"

namespace {

using namespace morva;

void CheckFixedField(const std::string& field, int before, int after, const std::string& what) {
  const std::size_t width =
      static_cast<std::size_t>(before) + (after > 0 ? 1 + static_cast<std::size_t>(after) : 0);
  FUZZ_REQUIRE(field.size() == width || (field.size() > width && field[0] == '%'),
               what + " gives \"" + field + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // One field of a file.
  double value = 0;
  if (ParseNumberField(text, value)) {
    FUZZ_REQUIRE(!std::isnan(value), "a field read as NaN");
    if (std::fabs(value) <= std::numeric_limits<float>::max()) {
      // Saved as the design file saves a 32-bit value, it reads back as it.
      const float single = static_cast<float>(value);
      const std::string saved = NumberText64(single);
      double back = 0;
      FUZZ_REQUIRE(ParseNumberField(saved, back), "\"" + saved + "\" is no field");
      FUZZ_REQUIRE(static_cast<float>(back) == single,
                   "\"" + saved + "\" reads back as " + NumberText64(back));
    }
  }

  // A whole file of fields: every field is taken, none is NaN, nothing
  // throws.
  std::istringstream in(text);
  NumberFieldReader reader(in);
  for (std::size_t fields = 0; fields <= size; ++fields) {
    const NumberFieldResult field = reader.Next();
    if (field.status == FieldStatus::kEndOfFile) break;
    FUZZ_REQUIRE(!std::isnan(field.value), "a field read as NaN");
    FUZZ_REQUIRE(fields < size, "more fields than bytes");
  }

  // Typed into a numeric input field.
  const float typed = ReadTypedNumber(text);
  FUZZ_REQUIRE(std::isfinite(typed), "a typed number read as " + std::to_string(typed));
  FUZZ_REQUIRE(ReadTypedNumber(text + "x") == typed, "a letter after the number changed it");

  // Any 32-bit value, from the first bytes, written as the screens write.
  fuzz::InputBytes bytes(data, size);
  const float any = bytes.Raw<float>();
  const int before = bytes.Byte() % 8;
  const int after = bytes.Byte() % 6;
  (void)NumberText(any);
  (void)GeneralNumber(any);
  if (std::isfinite(any)) {
    CheckFixedField(SingleField(any, before, after), before, after, "SingleField");
    CheckFixedField(FixedField(any, before, after), before, after, "FixedField");
    const std::string general = NumberText(any);
    double back = 0;
    FUZZ_REQUIRE(ParseNumberField(general, back), "\"" + general + "\" is no field");
  }
  return 0;
}
