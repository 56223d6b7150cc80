#include "platform/control_bytes.h"

namespace morva {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 15];
}

// The length of the UTF-8 character that starts `text`, 0 when its first
// byte starts none (a stray, overlong, surrogate or out-of-range sequence).
std::size_t Utf8Length(std::string_view text) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string ShowControlBytes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

// The code point of a valid UTF-8 character of `length` bytes.
char32_t CodePoint(std::string_view character) {
  const auto at = [&character](std::size_t i) { return static_cast<unsigned char>(character[i]); };
  if (character.size() == 1) return at(0);
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = at(0) & kLeadBits[character.size()];
  for (std::size_t i = 1; i < character.size(); ++i) code = (code << 6) | (at(i) & 0x3F);
  return code;
}

// Characters that would reorder or break the line they are shown in: the
// direction marks, embeddings, overrides and isolates, and the line and
// paragraph separators.
bool MovesTheLine(char32_t code) {
  return code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// Whether a character takes two columns of a terminal: the wide and full-
// width characters of East Asian scripts, and pictographs.
bool TakesTwoColumns(char32_t code) {
  static constexpr struct {
    char32_t from, to;
  } kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  for (const auto& range : kWide) {
    if (code >= range.from && code <= range.to) return true;
  }
  return false;
}

std::string ShowWord(std::string_view word, std::size_t most_columns) {
  static constexpr std::string_view kCut = "...";
  // Each character as shown, with the columns it takes, until the word no
  // longer fits: a word of any length costs no more than its first part.
  std::string shown;
  std::size_t columns = 0;
  const std::size_t before_cut = most_columns > kCut.size() ? most_columns - kCut.size() : 0;
  std::size_t fitting = 0;  // the bytes of `shown` that fit before a cut
  for (std::size_t at = 0; at < word.size();) {
    const std::size_t length = Utf8Length(word.substr(at));
    const auto byte = static_cast<unsigned char>(word[at]);
    // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(word[at + 1]) < 0xA0;
    const char32_t code = length == 0 ? 0 : CodePoint(word.substr(at, length));
    if (length == 0 || byte < 0x20 || byte == 0x7F || c1 || MovesTheLine(code)) {
      // A stray byte alone, a control or line-moving character byte by byte.
      const std::size_t escaped = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < escaped; ++i) {
        AppendEscaped(shown, static_cast<unsigned char>(word[at + i]));
        columns += 4;
      }
      at += escaped;
    } else {
      shown.append(word.substr(at, length));
      columns += TakesTwoColumns(code) ? 2 : 1;
      at += length;
    }
    if (columns <= before_cut) fitting = shown.size();
    if (columns > most_columns) {
      shown.resize(fitting);
      return shown + std::string(kCut);
    }
  }
  return shown;
}

}  // namespace morva
