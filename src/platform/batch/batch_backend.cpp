/*
 * Runs screens unattended: Pause advances the time TimeOfDay returns, without sleeping.
 */
#include "platform/batch/batch_backend.h"

namespace morva {

void BatchBackend::Present(const Video&) {}

KeyCode BatchBackend::PollKey() {
  return key::kEnter;
}

double BatchBackend::TimeOfDay() {
  return clock_s_;
}

void BatchBackend::Pause(double seconds) {
  // Skips negative and NaN waits, so the clock never runs back.
  if (seconds > 0) clock_s_ += seconds;
}

DateTime BatchBackend::Now() {
  return DateTime{};
}

void BatchBackend::Bell() {}

}  // namespace morva
