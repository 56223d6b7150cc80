#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morva {

// Appends the UTF-8 form of a Unicode code point.
void AppendUtf8(std::string& out, char32_t code_point);

// The code page 437 character that stands for a Unicode code point, or none.
// A blank gives 32, never 0.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// Decodes UTF-8 text into code page 437 characters. Gives none when the text
// is not valid UTF-8; characters that code page 437 lacks are dropped when
// drop_unknown is true, and make the whole text fail otherwise.
std::optional<std::string> Utf8ToCp437(std::string_view utf8, bool drop_unknown);

}  // namespace morva
