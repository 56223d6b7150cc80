#pragma once

#include <string>

#include "program/program.h"

namespace morva {

// Tells the backend what is showing (Backend::ScreenShown), unless that is
// what it was last told.
void TellShowing(Program& program, const std::string& name);

// What stands over a screen while it is up (a pop-up, a number field): told
// when made, and what showed before told again when it ends, also when a
// GoTo or a failure leaves through it.
class Showing {
 public:
  Showing(Program& program, const std::string& name) : program_(program), before_(program.showing) {
    TellShowing(program_, name);
  }
  ~Showing() { TellShowing(program_, before_); }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;

 private:
  Program& program_;
  std::string before_;
};

}  // namespace morva
