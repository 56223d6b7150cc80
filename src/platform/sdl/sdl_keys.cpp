/*
 * Turns one key press into a key code in up to three steps, where the first match wins: the range
 * F1 to F10, then the keys that mean the same whatever Num Lock says, then the keypad's digits and
 * period, which count only with Num Lock off. Shift matters to the function keys alone, and no
 * state is kept between calls.
 */
#include "platform/sdl/sdl_keys.h"

namespace morva {

std::optional<KeyCode> KeyOfKeyDown(SDL_Keycode sym, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool num_lock = (mod & KMOD_NUM) != 0;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    // SDL numbers these keys consecutively, so the distance from F1 gives n: F3 lies 2 above F1,
    // so n is 3.
    const int n = static_cast<int>(sym - SDLK_F1) + 1;
    return shift ? key::ShiftF(n) : key::F(n);
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kEnter;
    case SDLK_ESCAPE:
      return key::kEsc;
    case SDLK_TAB:
      return key::kTab;
    case SDLK_BACKSPACE:
      return key::kBackspace;
    case SDLK_UP:
      return key::kUp;
    case SDLK_DOWN:
      return key::kDown;
    case SDLK_LEFT:
      return key::kLeft;
    case SDLK_RIGHT:
      return key::kRight;
    case SDLK_PAGEUP:
      return key::kPgUp;
    case SDLK_PAGEDOWN:
      return key::kPgDn;
    case SDLK_HOME:
      return key::kHome;
    case SDLK_END:
      return key::kEnd;
    case SDLK_INSERT:
      return key::kIns;
    case SDLK_DELETE:
      return key::kDel;
    default:
      break;
  }
  // With Num Lock off the keypad moves the cursor; with it on its digits come
  // as text.
  if (num_lock) return std::nullopt;
  // Keypad 5 has no case, so it gives nothing even with Num Lock off.
  switch (sym) {
    case SDLK_KP_8:
      return key::kUp;
    case SDLK_KP_2:
      return key::kDown;
    case SDLK_KP_4:
      return key::kLeft;
    case SDLK_KP_6:
      return key::kRight;
    case SDLK_KP_9:
      return key::kPgUp;
    case SDLK_KP_3:
      return key::kPgDn;
    case SDLK_KP_7:
      return key::kHome;
    case SDLK_KP_1:
      return key::kEnd;
    case SDLK_KP_0:
      return key::kIns;
    case SDLK_KP_PERIOD:
      return key::kDel;
    default:
      return std::nullopt;
  }
}

}  // namespace morva
