#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/script/script.h"
#include "program/program.h"

namespace morva::testing {

// The keys of a script in the headless grammar, its snapshots left out.
inline std::vector<KeyCode> ScriptKeys(const std::string& script) {
  std::vector<KeyCode> keys;
  for (const ScriptStep& step : ParseScript(script).script) {
    if (step.kind == ScriptStep::Kind::Key) keys.push_back(step.key);
  }
  return keys;
}

// A backend that replays queued keys, keeps a virtual clock and counts
// bells. When the keys are used up it ends the program, as a headless
// session does.
class FakeBackend : public Backend {
 public:
  void Keys(std::initializer_list<KeyCode> keys) { keys_.insert(keys_.end(), keys); }
  void Keys(const std::vector<KeyCode>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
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
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void WhileWaiting() override {
    ++waits;
    if (on_wait) on_wait();
  }

  std::size_t KeysLeft() const { return keys_.size(); }

  double clock = 0;
  double pause_step = 0.25;
  double paused = 0;
  int bells = 0;
  int presents = 0;
  std::vector<std::string> statuses;  // every status line shown, in order
  int waits = 0;                      // the calls of WhileWaiting
  std::function<void()> on_wait;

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
