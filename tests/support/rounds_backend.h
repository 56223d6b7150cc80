#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/fake_backend.h"
#include "support/live_heap.h"

namespace morva::testing {

// Plays a road of keys (in the headless script grammar) to a screen, then a
// round of keys over and over, noting the live heap at the start of round
// `first_measured` and of the last round. When the rounds are done the
// program ends, as a used-up script ends it.
class RoundsBackend : public FakeBackend {
 public:
  RoundsBackend(const std::string& road, const std::string& round, int rounds,
                int first_measured = 500)
      : road_(ScriptKeys(road)),
        round_(ScriptKeys(round)),
        rounds_(rounds),
        first_(first_measured) {}
  KeyCode PollKey() override {
    if (next_ < road_.size()) return road_[next_++];
    const std::size_t i = next_++ - road_.size();
    const std::size_t n = i / round_.size();
    if (n == static_cast<std::size_t>(rounds_)) throw EndProgram{0};
    if (i % round_.size() == 0 && n == static_cast<std::size_t>(first_)) at_first = LiveHeapBytes();
    if (i % round_.size() == 0 && n + 1 == static_cast<std::size_t>(rounds_)) {
      at_last = LiveHeapBytes();
    }
    return round_[i % round_.size()];
  }
  std::size_t at_first = 0;
  std::size_t at_last = 0;

 private:
  std::vector<KeyCode> road_;
  std::vector<KeyCode> round_;
  int rounds_;
  int first_;
  std::size_t next_ = 0;
};

}  // namespace morva::testing
