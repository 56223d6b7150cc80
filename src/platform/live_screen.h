#pragma once

#include <cstddef>
#include <string>

// What the window and the web page share: the two screens a person watches
// and types on while the program runs.
namespace morva {

// The PC keyboard buffer held a handful of keys; more than this waiting are
// dropped rather than piling up while the program is busy.
inline constexpr std::size_t kMaxQueuedKeys = 64;

// The window's or the page's title: the program's name, and beside it the
// status line while there is one.
inline constexpr char kScreenTitle[] = "MORVA";
[[nodiscard]] std::string ScreenTitle(const std::string& status);

}  // namespace morva
