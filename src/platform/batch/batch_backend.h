#pragma once

#include "platform/backend.h"

namespace morva {

// A program's machine that shows nothing, for a batch command that runs
// screens (`morva plot`): each key it is asked for is Enter (the warnings of
// a drawing are answered as a user who goes on answers them), and its clock
// moves only while the program pauses, so that no Delay waits.
class BatchBackend final : public Backend {
 public:
  void Present(const Video& video) override;
  KeyCode PollKey() override;
  double TimeOfDay() override;
  void Pause(double seconds) override;
  DateTime Now() override;
  void Bell() override;

 private:
  double clock_s_ = 0;
};

}  // namespace morva
