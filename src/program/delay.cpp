/*
 * Sleeps for what is left, then reads the clock again until enough time has passed.
 */
#include "program/delay.h"

namespace morva {

void Delay(Backend& backend, float seconds) {
  constexpr double kSecondsPerDay = 86400.0;
  const double start = backend.TimeOfDay();
  for (;;) {
    double passed = backend.TimeOfDay() - start;
    // Started at 86399 and read at 1: -86398 + 86400 = 3 - 1 = 2 seconds.
    if (passed < 0) passed += kSecondsPerDay;
    if (passed >= seconds) return;
    backend.Pause(seconds - passed);
  }
}

}  // namespace morva
