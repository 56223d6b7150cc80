#pragma once

#include <deque>
#include <string>

#include "platform/backend.h"
#include "program/program.h"

namespace morva::testing {

// A backend that replays queued keys, keeps a virtual clock and counts
// bells. When the keys are used up it ends the program, as a headless
// session does.
class FakeBackend : public Backend {
 public:
  void Keys(std::initializer_list<KeyCode> keys) { keys_.insert(keys_.end(), keys); }
  void Type(const std::string& text) {
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
  }

  void Present(const Video&) override { ++presents; }
  KeyCode PollKey() override {
    if (keys_.empty()) throw EndProgram{0};
    const KeyCode k = keys_.front();
    keys_.pop_front();
    return k;
  }
  double TimeOfDay() override { return clock; }
  void Pause(double seconds) override {
    const double step = seconds < pause_step ? seconds : pause_step;
    clock += step;
    if (clock >= 86400.0) clock -= 86400.0;
    paused += step;
  }
  DateTime Now() override { return DateTime{}; }
  void Bell() override { ++bells; }

  std::size_t KeysLeft() const { return keys_.size(); }

  double clock = 0;
  double pause_step = 0.25;
  double paused = 0;
  int bells = 0;
  int presents = 0;

 private:
  std::deque<KeyCode> keys_;
};

// The characters of a text screen row from one column to another.
inline std::string RowText(const TextScreen& t, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(t.At(row, c).ch);
  return s;
}

// A program state on a fake backend.
struct Fixture {
  FakeBackend backend;
  Options options;
  Program program{backend, options};
};

}  // namespace morva::testing
