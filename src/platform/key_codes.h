#pragma once

// Key codes as the program reads them: an ordinary key gives its character
// code (1..255), an extended key its keyboard scan code times 256, and no key
// waiting gives 0.

#include <optional>
#include <string_view>

namespace morva {

using KeyCode = int;

namespace key {
constexpr KeyCode kNone = 0;
constexpr KeyCode kBackspace = 8;
constexpr KeyCode kTab = 9;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kEsc = 27;
constexpr KeyCode kSpace = 32;

constexpr KeyCode Extended(int scan_code) {
  return scan_code * 256;
}

// F1..F10 are scan codes 59..68; Shift+F1..Shift+F10 are 84..93.
constexpr KeyCode F(int n) {
  return Extended(58 + n);
}
constexpr KeyCode ShiftF(int n) {
  return Extended(83 + n);
}

// The number of the function key of that name, "F1" to "F10"; none for any
// other name, "F0", "F01" and "F11" among them.
constexpr std::optional<int> FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F' || name[1] == '0') return std::nullopt;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10) return std::nullopt;
  return n;
}

constexpr KeyCode kF1 = F(1);            // 15104
constexpr KeyCode kF2 = F(2);            // 15360
constexpr KeyCode kF3 = F(3);            // 15616
constexpr KeyCode kF4 = F(4);            // 15872
constexpr KeyCode kF5 = F(5);            // 16128
constexpr KeyCode kF10 = F(10);          // 17408
constexpr KeyCode kShiftF1 = ShiftF(1);  // 21504

constexpr KeyCode kHome = Extended(71);
constexpr KeyCode kUp = Extended(72);     // 18432
constexpr KeyCode kPgUp = Extended(73);   // 18688
constexpr KeyCode kLeft = Extended(75);   // 19200
constexpr KeyCode kRight = Extended(77);  // 19712
constexpr KeyCode kEnd = Extended(79);
constexpr KeyCode kDown = Extended(80);  // 20480
constexpr KeyCode kPgDn = Extended(81);  // 20736
constexpr KeyCode kIns = Extended(82);
constexpr KeyCode kDel = Extended(83);
}  // namespace key

// Upper-cases a plain letter key; every other code is returned unchanged.
constexpr KeyCode UpperKey(KeyCode k) {
  return (k >= 'a' && k <= 'z') ? k - 32 : k;
}

}  // namespace morva
