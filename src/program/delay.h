#pragma once

#include "platform/backend.h"

namespace morva {

// Waits the given number of seconds by the time-of-day clock. A wait that
// spans midnight, where the clock starts again at 0, still ends after the
// requested time.
void Delay(Backend& backend, float seconds);

}  // namespace morva
