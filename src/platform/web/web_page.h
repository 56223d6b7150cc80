#pragma once

#include <memory>

#include "platform/backend.h"

namespace morva {

// The program's screen and keyboard in a web page (the web edition): the
// 640x350 picture goes into the page's canvas, keys come from the page's
// keyboard events, the bell is a short tone, and pauses and waits for a key
// give the page back to the browser, which runs nothing for the program while
// it waits. The page itself (page.js) keeps the design files and printer
// files of the current directory in the browser's storage and offers them
// as downloads.
//
// PollKey hands out the keys in the order pressed. The first poll that finds
// none gives 0 at once, so that a screen may look for a key and go on; a
// second one in a row means the screen waits for a key, and returns only when
// one has been pressed.
std::unique_ptr<Backend> OpenWebPage();

}  // namespace morva
