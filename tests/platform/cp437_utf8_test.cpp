// Typed text between UTF-8 and code page 437: what the window's text input
// and quoted script text become as keys.

#include "platform/cp437_utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/glyphs.h"

namespace morva {
namespace {

TEST(Cp437Utf8, EveryCharacterComesBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(c));
    EXPECT_EQ(Utf8ToCp437(utf8, false), std::string(1, static_cast<char>(c))) << "code " << code;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32) << "a blank is typed as 32, never as 0";
}

TEST(Cp437Utf8, TextDecodesOrIsRefused) {
  const struct {
    const char* utf8;
    bool drop_unknown;
    std::optional<std::string> cp437;
  } cases[] = {
      {"abc 1.5", false, "abc 1.5"},
      {"\xC3\xA9t\xC3\xA9", false, "\x82t\x82"},        // e acute
      {"\xE2\x95\x90\xE2\x95\x91", false, "\xCD\xBA"},  // double lines
      {"\xCF\x80", false, "\xE3"},                      // pi
      {"a\xE2\x82\xAC"
       "b",
       false, std::nullopt},  // euro sign: not in the code page
      {"a\xE2\x82\xAC"
       "b",
       true, "ab"},                              // ... dropped as window input
      {"\xF0\x9F\x98\x80", true, ""},            // four-byte emoji dropped
      {"\xFF", true, std::nullopt},              // never valid UTF-8
      {"\xC3", true, std::nullopt},              // cut short
      {"\xC3(", true, std::nullopt},             // bad continuation
      {"\xE0\x80\xAF", true, std::nullopt},      // overlong
      {"\xED\xA0\x80", true, std::nullopt},      // surrogate
      {"\xF4\x90\x80\x80", true, std::nullopt},  // beyond U+10FFFF
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp437(c.utf8, c.drop_unknown), c.cp437);
  }
}

TEST(Cp437Utf8, EncodesEachLength) {
  const struct {
    char32_t code_point;
    const char* utf8;
  } cases[] = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x2554, "\xE2\x95\x94"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, c.utf8) << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace morva
