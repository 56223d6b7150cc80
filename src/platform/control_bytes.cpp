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
    if (length == 0 || byte < 0x20 || byte == 0x7F || c1) {
      for (std::size_t i = 0; i < (c1 ? 2 : 1); ++i) {
        AppendEscaped(shown, static_cast<unsigned char>(word[at + i]));
        columns += 4;
      }
      at += c1 ? 2 : 1;
    } else {
      shown.append(word.substr(at, length));
      ++columns;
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
