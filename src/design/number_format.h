#pragma once

#include <string>

namespace morva {

// The general number format, without the blanks around it: up to 7
// significant digits (a 32-bit value) or 15 (a 64-bit value), trailing zeros
// dropped, no zero before the point, "E" (32-bit) or "D" (64-bit) notation
// when fixed notation would need more digit positions than that.
//   10000 -> "10000", 0.0001 -> ".0001", 4.6315e-5 -> "4.6315E-05",
//   1e7 -> "1E+07", -1.5 -> "-1.5", 4.70000003360838e-8 -> "4.70000003360838D-08".
std::string NumberText(float value);
std::string NumberText64(double value);

// As printed on the screen and the printer: a leading blank in place of the
// sign of a positive number, the number, a trailing blank (" 10000 ",
// "-1.5 ").
std::string GeneralNumber(float value);

// A fixed-point field such as "#####.###": `before` positions before the
// point (a minus sign takes one of them), `after` decimals, right-aligned in
// before + 1 + after characters (just `before` when there are no decimals).
// A value too large for its field is shown in full with the same decimals,
// preceded by "%". With no position before the point a value below 1 shows
// no zero there (".####": ".0010"). A 64-bit value is rounded from its 15
// significant digits.
std::string FixedField(double value, int before, int after);

// A 32-bit value in a fixed field: rounded from the seven significant digits
// a single holds, so that 35708.7 shows as 35708.700 and not with the binary
// noise beyond them (35708.699). Too wide a value is shown whole after "%".
std::string SingleField(float value, int before, int after);

// Reads the longest leading decimal number of a typed text (optional minus
// sign, digits with at most one point, optional exponent "E" with optional
// minus sign and digits), in double precision, then rounded to single; 0 when
// the text does not begin with a number. "1.5.2" reads 1.5, "2=3" reads 2.
float ReadTypedNumber(const std::string& text);

}  // namespace morva
