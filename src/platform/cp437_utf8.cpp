/*
 * Converts UTF-8 text to code page 437 and encodes single code points as UTF-8. Text is decoded
 * one code point at a time, and each is looked up by binary search in a reverse table, which is
 * built from the glyph mapping on first use and shared by all later lookups.
 */
#include "platform/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/glyphs.h"

namespace morva {

namespace {

// Unicode code points sorted, each with its code page 437 character.
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, 255>;

const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    // Code 0 is left out, so no lookup can return it; hence 255 entries, with code 1 at index 0.
    for (int code = 1; code < 256; ++code) {
      t[code - 1] = {Cp437ToUnicode(static_cast<std::uint8_t>(code)),
                     static_cast<std::uint8_t>(code)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// Decodes one code point from the front of text; none on a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view& text) {
  // The caller must pass non-empty text. It is shortened only on success, by the whole sequence.
  const auto lead = static_cast<unsigned char>(text[0]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < static_cast<std::size_t>(extra) + 1) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // The smallest value for each length exposes overlong forms: C0 80 decodes to 0, below the 0x80
  // that two bytes must reach.
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  text.remove_prefix(extra + 1);
  return cp;
}

}  // namespace

// The value picks the length, and the lead byte takes the highest bits: 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  const ReverseTable& t = Reverse();
  // Pairs sort by code point, then character, so searching with 0 lands on the first entry for
  // `cp`, the lowest character if several share it.
  const auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, std::uint8_t>{cp, 0});
  if (it == t.end() || it->first != cp) return std::nullopt;
  return it->second;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8, bool drop_unknown) {
  std::string out;
  while (!utf8.empty()) {
    const std::optional<char32_t> cp = NextCodePoint(utf8);
    // Malformed input fails even when unknown characters are dropped. Empty input gives an empty
    // string, not none.
    if (!cp) return std::nullopt;
    const std::optional<std::uint8_t> code = UnicodeToCp437(*cp);
    if (code) {
      out += static_cast<char>(*code);
    } else if (!drop_unknown) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace morva
