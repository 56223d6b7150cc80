// The keys of the web page: what each keyboard event's key value gives the
// program, and which keys are left to the browser.

#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace morva {
namespace {

TEST(BrowserKeys, KeysMeanWhatTheyMeanInTheWindow) {
  const struct {
    const char* key;
    bool shift;
    std::optional<KeyCode> code;
  } cases[] = {
      {"F1", false, key::kF1},
      {"F5", false, key::kF5},
      {"F10", false, key::kF10},
      {"F1", true, key::kShiftF1},
      {"F10", true, key::ShiftF(10)},
      {"Enter", false, key::kEnter},
      {"Escape", false, key::kEsc},
      {"Tab", false, key::kTab},
      {"Tab", true, key::kTab},
      {"Backspace", false, key::kBackspace},
      {"ArrowUp", false, key::kUp},
      {"ArrowDown", false, key::kDown},
      {"ArrowLeft", false, key::kLeft},
      {"ArrowRight", false, key::kRight},
      {"PageUp", false, key::kPgUp},
      {"PageDown", false, key::kPgDn},
      {"Home", false, key::kHome},
      {"End", false, key::kEnd},
      {"Insert", false, key::kIns},
      {"Delete", false, key::kDel},
      // Typed characters, the keypad's digits with Num Lock among them.
      {"1", false, '1'},
      {"m", false, 'm'},
      {"M", true, 'M'},
      {"F", true, 'F'},
      {".", false, '.'},
      {" ", false, key::kSpace},
      {"\xC3\xA9", false, 0x82},  // e acute
      // The browser's own: modifiers, keys beyond F10, dead keys, and
      // characters the code page lacks.
      {"Shift", false, std::nullopt},
      {"Control", false, std::nullopt},
      {"F11", false, std::nullopt},
      {"F12", false, std::nullopt},
      {"F0", false, std::nullopt},
      {"F01", false, std::nullopt},
      {"Dead", false, std::nullopt},
      {"Unidentified", false, std::nullopt},
      {"\xE2\x82\xAC", false, std::nullopt},  // euro sign
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyOfBrowserKey(c.key, c.shift), c.code)
        << '"' << c.key << '"' << (c.shift ? " with Shift" : "");
  }
}

}  // namespace
}  // namespace morva
