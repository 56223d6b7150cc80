// The window's key map, checked by its rules: the function keys and their
// Shift codes, Num Lock on the keypad, the keypad as the keys printed on it,
// locks and modifiers that change nothing else, and the keys left to text
// input.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/script/script.h"
#include "platform/sdl/sdl_keys.h"

namespace morva {
namespace {

std::string Named(SDL_Keycode sym, Uint16 mod) {
  return "key " + std::to_string(sym) + " with modifiers " + std::to_string(mod);
}

TEST(SdlKeys, EachKeySymbolHasOneRow) {
  std::set<SDL_Keycode> seen;
  for (const SdlKeyRow& row : SdlKeyMap()) {
    EXPECT_TRUE(seen.insert(row.sym).second) << "key " << row.sym << " twice";
  }
}

TEST(SdlKeys, FunctionKeysGiveTheirCodesAndShiftTheirShiftCodes) {
  for (int n = 1; n <= 10; ++n) {
    const SDL_Keycode sym = SDLK_F1 + n - 1;
    SCOPED_TRACE("F" + std::to_string(n));
    EXPECT_EQ(KeyOfKeyDown(sym, KMOD_NONE), key::F(n));
    EXPECT_EQ(KeyOfKeyDown(sym, KMOD_LSHIFT), key::ShiftF(n));
    EXPECT_EQ(KeyOfKeyDown(sym, KMOD_RSHIFT), key::ShiftF(n));
    EXPECT_EQ(KeyOfKeyDown(sym, KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS), key::ShiftF(n));
  }
  EXPECT_EQ(key::F(1), 15104);
  EXPECT_EQ(key::ShiftF(1), 21504);
}

// The window types every key a key script can name, Space (text input)
// aside, and gives no code that a script could not name.
TEST(SdlKeys, TypesEveryKeyAScriptNames) {
  std::set<KeyCode> typed;
  for (const SdlKeyRow& row : SdlKeyMap()) {
    typed.insert(row.code);
    typed.insert(row.with_shift);
    EXPECT_TRUE(KeyNameOf(row.code).has_value()) << "key " << row.sym << " gives " << row.code;
    EXPECT_TRUE(KeyNameOf(row.with_shift).has_value())
        << "key " << row.sym << " with Shift gives " << row.with_shift;
  }
  for (KeyCode code = 1; code < 0x10000; ++code) {
    const std::optional<std::string> name = KeyNameOf(code);
    if (!name || code == key::kSpace) continue;
    EXPECT_TRUE(typed.contains(code)) << "no key of the window types " << *name;
  }
}

// Shift changes only the function keys; Caps Lock, Ctrl and Alt change
// nothing; Num Lock changes only the keypad.
TEST(SdlKeys, ModifiersChangeOnlyWhatTheirRuleSays) {
  const Uint16 others[] = {KMOD_CAPS, KMOD_LCTRL, KMOD_RALT, KMOD_CAPS | KMOD_LCTRL};
  for (const SdlKeyRow& row : SdlKeyMap()) {
    const bool function_key = row.sym >= SDLK_F1 && row.sym <= SDLK_F10;
    const std::optional<KeyCode> plain = KeyOfKeyDown(row.sym, KMOD_NONE);
    ASSERT_TRUE(plain.has_value()) << Named(row.sym, KMOD_NONE);
    if (!function_key) {
      EXPECT_EQ(KeyOfKeyDown(row.sym, KMOD_LSHIFT), plain) << Named(row.sym, KMOD_LSHIFT);
    }
    for (const Uint16 mod : others) {
      EXPECT_EQ(KeyOfKeyDown(row.sym, mod), plain) << Named(row.sym, mod);
    }
    const std::optional<KeyCode> locked = KeyOfKeyDown(row.sym, KMOD_NUM);
    if (row.keypad) {
      EXPECT_EQ(locked, std::nullopt) << "with Num Lock the keypad types: " << Named(row.sym, 0);
    } else {
      EXPECT_EQ(locked, plain) << Named(row.sym, KMOD_NUM);
    }
  }
}

// With Num Lock off each keypad key is the cursor or editing key printed on
// it, Shift or not; with it on, its digit or point arrives as text.
TEST(SdlKeys, KeypadIsTheKeyPrintedOnItWithNumLockOff) {
  const struct {
    SDL_Keycode keypad;
    SDL_Keycode printed;
  } pairs[] = {
      {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},      {SDLK_KP_4, SDLK_LEFT},
      {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_9, SDLK_PAGEUP},    {SDLK_KP_3, SDLK_PAGEDOWN},
      {SDLK_KP_7, SDLK_HOME},        {SDLK_KP_1, SDLK_END},       {SDLK_KP_0, SDLK_INSERT},
      {SDLK_KP_PERIOD, SDLK_DELETE}, {SDLK_KP_ENTER, SDLK_RETURN}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(Named(p.keypad, KMOD_NONE));
    ASSERT_TRUE(KeyOfKeyDown(p.printed, KMOD_NONE).has_value());
    EXPECT_EQ(KeyOfKeyDown(p.keypad, KMOD_NONE), KeyOfKeyDown(p.printed, KMOD_NONE));
    EXPECT_EQ(KeyOfKeyDown(p.keypad, KMOD_LSHIFT), KeyOfKeyDown(p.printed, KMOD_NONE));
    if (p.keypad != SDLK_KP_ENTER) {
      EXPECT_EQ(KeyOfKeyDown(p.keypad, KMOD_NUM), std::nullopt) << "with Num Lock it types";
    }
  }
  // Enter on the keypad is Enter whatever Num Lock says.
  EXPECT_EQ(KeyOfKeyDown(SDLK_KP_ENTER, KMOD_NUM), key::kEnter);
  // The keypad's 5 moves nothing and, with Num Lock, types its digit.
  EXPECT_EQ(KeyOfKeyDown(SDLK_KP_5, KMOD_NONE), std::nullopt);
  EXPECT_EQ(KeyOfKeyDown(SDLK_KP_5, KMOD_NUM), std::nullopt);
}

// The keys that type a character arrive as text input; keys the program
// knows nothing of give nothing.
TEST(SdlKeys, OtherKeysGiveNoCode) {
  const struct {
    SDL_Keycode sym;
    Uint16 mod;
  } cases[] = {{SDLK_a, KMOD_NONE},     {SDLK_a, KMOD_LSHIFT},    {SDLK_1, KMOD_NONE},
               {SDLK_SPACE, KMOD_NONE}, {SDLK_PERIOD, KMOD_NONE}, {SDLK_LSHIFT, KMOD_LSHIFT},
               {SDLK_F11, KMOD_NONE},   {SDLK_F12, KMOD_LSHIFT}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeyOfKeyDown(c.sym, c.mod), std::nullopt) << Named(c.sym, c.mod);
  }
}

}  // namespace
}  // namespace morva
