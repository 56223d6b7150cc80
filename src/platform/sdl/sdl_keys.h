#pragma once

#include <SDL_keycode.h>

#include <optional>
#include <span>

#include "platform/key_codes.h"

namespace morva {

// One row of the window's key map: a key that types no character, its key
// code, and its code with Shift held (the function keys have codes of their
// own then). A keypad key gives its code only with Num Lock off; with Num
// Lock on its digit or point arrives as text input.
struct SdlKeyRow {
  SDL_Keycode sym;
  KeyCode code;
  KeyCode with_shift;
  bool keypad;
};

// The map, one row for each key symbol: the function keys F1..F10, Enter
// (both), Esc, Tab, Backspace, the cursor and editing keys, and the keypad's.
std::span<const SdlKeyRow> SdlKeyMap();

// The key code of a key pressed in the window (its key symbol and the
// modifier keys and locks held then), by the map. Nothing for any other key:
// the keys that type a character, the keypad's digits with Num Lock on among
// them, arrive as text input.
std::optional<KeyCode> KeyOfKeyDown(SDL_Keycode sym, Uint16 mod);

}  // namespace morva
