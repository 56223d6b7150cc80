#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/script/script.h"
#include "platform/video.h"

namespace morva {

// Replays a key script without a window. Each PollKey first writes the
// snapshots the script asks for at this point, from the video presented
// last, then hands out the next key; when the script is used up it throws
// EndProgram{0}. A snapshot that cannot be written is reported in one line
// on stderr and ends the session with EndProgram{2}.
//
// Time is virtual: the clock starts at `now` (the real local time when none
// is given) and moves only through Pause, so a Delay returns at once and the
// time of day moves on as if it had waited.
class ScriptBackend final : public Backend {
 public:
  ScriptBackend(Script script, std::string out_dir, std::optional<DateTime> now);

  // Keeps a copy of the video only when a snapshot is due before the next
  // key, so presenting stays cheap on long sessions.
  void Present(const Video& video) override;
  KeyCode PollKey() override;
  double TimeOfDay() override;
  void Pause(double seconds) override;
  DateTime Now() override;
  void Bell() override { ++bells_; }

  // Keeps the screen the program ended on for the snapshots still due.
  void ProgramEnded(const Video& video) override;

  // The program has ended with `status`. When it quit before the script was
  // used up, every snapshot the rest of the script asks for is written from
  // its final screen (the keys after the one it quit on have nothing left to
  // press), so that no requested snapshot is missing while the status says
  // 0. Returns the status, or 2 when a snapshot cannot be written.
  int Finish(int status);

  int Bells() const { return bells_; }
  std::size_t StepsLeft() const { return script_.size() - next_; }
  double ElapsedSeconds() const { return elapsed_s_; }

 private:
  void WriteDueSnapshots();
  void WriteSnapshotStep(std::size_t step);

  Script script_;
  std::string out_dir_;
  std::size_t next_ = 0;
  Video last_;
  long start_day_ = 0;      // days since 1970-01-01
  double start_sod_s_ = 0;  // seconds since midnight at the start
  double elapsed_s_ = 0;
  int bells_ = 0;
};

}  // namespace morva
