#include "platform/web/browser_keys.h"

#include <string>

#include "platform/cp437_utf8.h"

namespace morva {

namespace {

struct NamedKey {
  std::string_view name;
  KeyCode code;
};

// The names of the keys that type no character. The keypad's keys arrive
// under these names too when Num Lock is off, and as digits when it is on.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", key::kEnter},         {"Escape", key::kEsc},       {"Tab", key::kTab},
    {"Backspace", key::kBackspace}, {"ArrowUp", key::kUp},       {"ArrowDown", key::kDown},
    {"ArrowLeft", key::kLeft},      {"ArrowRight", key::kRight}, {"PageUp", key::kPgUp},
    {"PageDown", key::kPgDn},       {"Home", key::kHome},        {"End", key::kEnd},
    {"Insert", key::kIns},          {"Delete", key::kDel},
};

}  // namespace

std::optional<KeyCode> KeyOfBrowserKey(std::string_view key, bool shift) {
  if (const std::optional<int> n = key::FunctionKeyNumber(key)) {
    return shift ? key::ShiftF(*n) : key::F(*n);
  }
  for (const NamedKey& named : kNamedKeys) {
    if (key == named.name) return named.code;
  }
  // A key that types: its value is the one character it types. Names of
  // other keys ("Shift", "F11", "Dead") are longer than one character and
  // decode to several.
  const std::optional<std::string> typed = Utf8ToCp437(key, false);
  if (!typed || typed->size() != 1) return std::nullopt;
  return static_cast<unsigned char>((*typed)[0]);
}

}  // namespace morva
