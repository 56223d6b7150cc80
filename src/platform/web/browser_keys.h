#pragma once

#include <optional>
#include <string_view>

#include "platform/key_codes.h"

namespace morva {

// The key code of a key pressed in the page, from its keyboard event: the
// `key` value (the name of a key that types nothing, or the character it
// types, in UTF-8) and whether Shift was held. The keys keep their meaning of
// the window: F1 to F10 (with Shift, Shift+F1 to Shift+F10), the arrows,
// PgUp, PgDn, Home, End, Ins, Del, Esc, Enter, Tab and Backspace, the keypad
// as it types or moves, and every character of code page 437. Nothing for
// any other key (a modifier alone, F11, a character the code page lacks),
// which the browser then keeps for itself.
std::optional<KeyCode> KeyOfBrowserKey(std::string_view key, bool shift);

}  // namespace morva
