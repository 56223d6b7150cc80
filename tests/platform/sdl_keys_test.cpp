// The window's key mapping, as a table of keys pressed with and without the
// modifier keys and Num Lock.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sdl/sdl_keys.h"

namespace morva {
namespace {

// An empty result covers two cases that this function does not tell apart: keys that mean nothing
// to the program, such as F11, and keys whose character comes separately as text input. Returning
// a code for the second kind would deliver the same key press twice.
TEST(SdlKeys, KeysThatTypeNoCharacter) {
  const std::optional<KeyCode> text = std::nullopt;  // arrives as text input
  // Shift changes the code only for F1 to F10; a cursor key gives the same code with it. Num Lock
  // matters only for the keypad's digits and point: the keypad Enter and the separate cursor keys
  // ignore it.
  const struct {
    SDL_Keycode sym;
    // A set of bits, so several modifiers can be on at once. The F10 row with Shift, Num Lock and
    // Caps Lock shows that the lock bits must not hide Shift.
    Uint16 mod;
    std::optional<KeyCode> want;
  } cases[] = {
      {SDLK_F1, KMOD_NONE, key::kF1},
      {SDLK_F5, KMOD_NONE, key::kF5},
      {SDLK_F10, KMOD_NONE, key::kF10},
      {SDLK_F1, KMOD_LSHIFT, key::kShiftF1},
      {SDLK_F2, KMOD_RSHIFT, key::ShiftF(2)},
      {SDLK_F3, KMOD_LSHIFT, key::ShiftF(3)},
      {SDLK_F4, KMOD_LSHIFT, key::ShiftF(4)},
      {SDLK_F5, KMOD_LSHIFT, key::ShiftF(5)},
      {SDLK_F6, KMOD_LSHIFT, key::ShiftF(6)},
      {SDLK_F7, KMOD_LSHIFT, key::ShiftF(7)},
      {SDLK_F8, KMOD_LSHIFT, key::ShiftF(8)},
      {SDLK_F9, KMOD_LSHIFT, key::ShiftF(9)},
      {SDLK_F10, KMOD_RSHIFT, key::ShiftF(10)},
      {SDLK_F10, KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS, key::ShiftF(10)},
      {SDLK_F11, KMOD_NONE, std::nullopt},
      {SDLK_F12, KMOD_LSHIFT, std::nullopt},
      {SDLK_RETURN, KMOD_NONE, key::kEnter},
      {SDLK_KP_ENTER, KMOD_NUM, key::kEnter},
      {SDLK_KP_ENTER, KMOD_NONE, key::kEnter},
      {SDLK_ESCAPE, KMOD_NONE, key::kEsc},
      {SDLK_TAB, KMOD_NONE, key::kTab},
      {SDLK_BACKSPACE, KMOD_NONE, key::kBackspace},
      {SDLK_UP, KMOD_NONE, key::kUp},
      {SDLK_DOWN, KMOD_NUM, key::kDown},
      {SDLK_LEFT, KMOD_LSHIFT, key::kLeft},
      {SDLK_RIGHT, KMOD_NONE, key::kRight},
      {SDLK_PAGEUP, KMOD_NONE, key::kPgUp},
      {SDLK_PAGEDOWN, KMOD_NONE, key::kPgDn},
      {SDLK_HOME, KMOD_NONE, key::kHome},
      {SDLK_END, KMOD_NONE, key::kEnd},
      {SDLK_INSERT, KMOD_NONE, key::kIns},
      {SDLK_DELETE, KMOD_NUM, key::kDel},
      // The keypad with Num Lock off moves the cursor ...
      {SDLK_KP_8, KMOD_NONE, key::kUp},
      {SDLK_KP_2, KMOD_NONE, key::kDown},
      {SDLK_KP_4, KMOD_NONE, key::kLeft},
      {SDLK_KP_6, KMOD_NONE, key::kRight},
      {SDLK_KP_9, KMOD_NONE, key::kPgUp},
      {SDLK_KP_3, KMOD_NONE, key::kPgDn},
      {SDLK_KP_7, KMOD_NONE, key::kHome},
      {SDLK_KP_1, KMOD_NONE, key::kEnd},
      {SDLK_KP_0, KMOD_NONE, key::kIns},
      {SDLK_KP_PERIOD, KMOD_NONE, key::kDel},
      {SDLK_KP_5, KMOD_NONE, std::nullopt},
      {SDLK_KP_8, KMOD_LSHIFT, key::kUp},
      // ... and with Num Lock on types its digits and point.
      {SDLK_KP_8, KMOD_NUM, text},
      {SDLK_KP_2, KMOD_NUM, text},
      {SDLK_KP_4, KMOD_NUM, text},
      {SDLK_KP_6, KMOD_NUM, text},
      {SDLK_KP_9, KMOD_NUM, text},
      {SDLK_KP_3, KMOD_NUM, text},
      {SDLK_KP_7, KMOD_NUM, text},
      {SDLK_KP_1, KMOD_NUM, text},
      {SDLK_KP_0, KMOD_NUM, text},
      {SDLK_KP_5, KMOD_NUM, text},
      {SDLK_KP_PERIOD, KMOD_NUM, text},
      // Keys that type a character.
      {SDLK_a, KMOD_NONE, text},
      {SDLK_a, KMOD_LSHIFT, text},
      {SDLK_1, KMOD_NONE, text},
      {SDLK_SPACE, KMOD_NONE, text},
      {SDLK_PERIOD, KMOD_NONE, text},
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
  };
  for (const auto& c : cases) {
    // SDL gives keys without a character codes with bit 30 set, so a failing row for F1 or an
    // arrow shows a very large number, while a letter shows its character code.
    SCOPED_TRACE("key " + std::to_string(c.sym) + " with modifiers " + std::to_string(c.mod));
    // Compares the optionals themselves: an empty one equals only another empty one, so a code of
    // 0 would not pass for no key.
    EXPECT_EQ(KeyOfKeyDown(c.sym, c.mod), c.want);
  }
}

}  // namespace
}  // namespace morva
