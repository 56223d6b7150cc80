/*
 * Turns an SDL key press into the program's key code by finding its symbol in one constant table.
 * The row builders settle what Shift and Num Lock mean for each kind of key, so the lookup needs
 * no case per key.
 */
#include "platform/sdl/sdl_keys.h"

#include <algorithm>

namespace morva {

namespace {

constexpr SdlKeyRow Plain(SDL_Keycode sym, KeyCode code) {
  return {sym, code, code, false};
}

// F1..F10 are consecutive key symbols in SDL.
constexpr SdlKeyRow Function(int n) {
  // With n = 3 the symbol is SDLK_F1 + 2, which is SDLK_F3.
  return {static_cast<SDL_Keycode>(SDLK_F1 + n - 1), key::F(n), key::ShiftF(n), false};
}

// A keypad key as the cursor or editing key printed on it.
constexpr SdlKeyRow Keypad(SDL_Keycode sym, KeyCode code) {
  return {sym, code, code, true};
}

// A symbol may stand in one row only, since the lookup stops at the first match.
constexpr SdlKeyRow kKeyMap[] = {
    Function(1),
    Function(2),
    Function(3),
    Function(4),
    Function(5),
    Function(6),
    Function(7),
    Function(8),
    Function(9),
    Function(10),
    Plain(SDLK_RETURN, key::kEnter),
    Plain(SDLK_KP_ENTER, key::kEnter),
    Plain(SDLK_ESCAPE, key::kEsc),
    Plain(SDLK_TAB, key::kTab),
    Plain(SDLK_BACKSPACE, key::kBackspace),
    Plain(SDLK_UP, key::kUp),
    Plain(SDLK_DOWN, key::kDown),
    Plain(SDLK_LEFT, key::kLeft),
    Plain(SDLK_RIGHT, key::kRight),
    Plain(SDLK_PAGEUP, key::kPgUp),
    Plain(SDLK_PAGEDOWN, key::kPgDn),
    Plain(SDLK_HOME, key::kHome),
    Plain(SDLK_END, key::kEnd),
    Plain(SDLK_INSERT, key::kIns),
    Plain(SDLK_DELETE, key::kDel),
    Keypad(SDLK_KP_8, key::kUp),
    Keypad(SDLK_KP_2, key::kDown),
    Keypad(SDLK_KP_4, key::kLeft),
    Keypad(SDLK_KP_6, key::kRight),
    Keypad(SDLK_KP_9, key::kPgUp),
    Keypad(SDLK_KP_3, key::kPgDn),
    Keypad(SDLK_KP_7, key::kHome),
    Keypad(SDLK_KP_1, key::kEnd),
    Keypad(SDLK_KP_0, key::kIns),
    Keypad(SDLK_KP_PERIOD, key::kDel),
};

}  // namespace

std::span<const SdlKeyRow> SdlKeyMap() {
  return kKeyMap;
}

std::optional<KeyCode> KeyOfKeyDown(SDL_Keycode sym, Uint16 mod) {
  const SdlKeyRow* row = std::ranges::find(kKeyMap, sym, &SdlKeyRow::sym);
  if (row == std::ranges::end(kKeyMap)) return std::nullopt;
  // With Num Lock on, keypad 8 gives nothing here; returning its code as well would queue both Up
  // and the digit that arrives as text.
  if (row->keypad && (mod & KMOD_NUM) != 0) return std::nullopt;
  return (mod & KMOD_SHIFT) != 0 ? row->with_shift : row->code;
}

}  // namespace morva
