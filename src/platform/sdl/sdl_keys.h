#pragma once

#include <SDL_keycode.h>

#include <optional>

#include "platform/key_codes.h"

namespace morva {

// The key code of a key pressed in the window (its key symbol and the
// modifier keys and locks held then), for the keys that type no character:
// the function keys (Shift+F1..F10 as their own codes), Enter, Esc, Tab,
// Backspace, the cursor and editing keys, and the keypad's with Num Lock
// off. Nothing for any other key: the keys that type a character, the
// keypad's digits with Num Lock on among them, arrive as text input.
std::optional<KeyCode> KeyOfKeyDown(SDL_Keycode sym, Uint16 mod);

}  // namespace morva
