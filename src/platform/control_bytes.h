#pragma once

#include <string>
#include <string_view>

namespace morva {

// A text as a one-line message may show it: every control byte (below 0x20,
// and 0x7F) written as "\xHH" in upper-case hexadecimal, so that a line break
// or an escape sequence in a word the user gave can neither split the line
// nor drive the terminal. All other bytes, UTF-8 ones included, stay.
std::string ShowControlBytes(std::string_view text);

}  // namespace morva
