#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morva {

// A text as a one-line message may show it: every control byte (below 0x20,
// and 0x7F) written as "\xHH" in upper-case hexadecimal, so that a line break
// or an escape sequence in a word the user gave can neither split the line
// nor drive the terminal. All other bytes, UTF-8 ones included, stay.
std::string ShowControlBytes(std::string_view text);

// A word the user gave as one error line shows it, however long: at most
// `most_columns` columns, the end cut off and marked "..." when it is
// longer. Control characters (C0, DEL and C1), characters that reorder or
// break the line (direction marks and overrides, line separators) and bytes
// that are no UTF-8 are written as "\xHH" byte by byte, four columns each;
// other UTF-8 characters stay, the wide ones of East Asian scripts taking
// two columns.
inline constexpr std::size_t kShownWordColumns = 60;
std::string ShowWord(std::string_view word, std::size_t most_columns = kShownWordColumns);

// A file's name that a line names whole: no longer than a path can be, so
// that a name of a hundred kilobytes, which no file has, cannot flood it.
inline constexpr std::size_t kShownPathColumns = 4096;

}  // namespace morva
