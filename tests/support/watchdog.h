#pragma once

#include <unistd.h>

namespace morva::testing {

// Ends the test program with SIGALRM when a test takes longer than it may:
// a test of something that must not block fails, rather than hanging the
// test run, when it does block.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
  ~Watchdog() { ::alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

}  // namespace morva::testing
