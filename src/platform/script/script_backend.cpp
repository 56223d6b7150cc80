/*
 * Plays a script as the program's keyboard and saves the screens it asks for. Present, PollKey and
 * Finish share the position next_: Present copies the video when a snapshot is next, and PollKey
 * writes that copy before it moves on to a key. A screen must therefore be presented before the
 * poll that saves it, and ProgramEnded must run before Finish. The clock is the start day and
 * second plus the paused seconds.
 */
#include "platform/script/script_backend.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <utility>

#include "platform/snapshot.h"

namespace morva {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back.
long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes day 306 of year
  // 1969, era 4: 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

ScriptBackend::ScriptBackend(Script script, std::string out_dir, std::optional<DateTime> now)
    : script_(std::move(script)), out_dir_(std::move(out_dir)) {
  double fraction = 0;
  if (!now) {
    const LocalTime local = LocalNow();
    now = local.at;
    fraction = local.fraction_s;
  }
  start_day_ = DaysFromCivil(now->year, now->month, now->day);
  start_sod_s_ = SecondsOfDay(*now, fraction);
}

void ScriptBackend::Present(const Video& video) {
  if (next_ < script_.size() && script_.IsSnap(next_)) last_ = video;
}

void ScriptBackend::WriteSnapshotStep(std::size_t step) {
  const std::string& name = script_.SnapName(step);
  std::string error;
  if (!WriteSnapshot(last_, out_dir_, name, error)) {
    std::fprintf(stderr, "morva: cannot write snapshot %s: %s\n", name.c_str(), error.c_str());
    throw EndProgram{2};
  }
}

void ScriptBackend::WriteDueSnapshots() {
  while (next_ < script_.size() && script_.IsSnap(next_)) WriteSnapshotStep(next_++);
}

void ScriptBackend::ProgramEnded(const Video& video) {
  for (std::size_t i = next_; i < script_.size(); ++i) {
    if (script_.IsSnap(i)) {
      last_ = video;
      return;
    }
  }
}

int ScriptBackend::Finish(int status) {
  // A failed run keeps its own status and writes no further snapshots.
  if (status != 0) return status;
  try {
    for (; next_ < script_.size(); ++next_) {
      if (script_.IsSnap(next_)) WriteSnapshotStep(next_);
    }
  } catch (const EndProgram& end) {
    return end.status;
  }
  return status;
}

KeyCode ScriptBackend::PollKey() {
  WriteDueSnapshots();
  if (next_ >= script_.size()) throw EndProgram{0};
  return script_.KeyAt(next_++);
}

double ScriptBackend::TimeOfDay() {
  return std::fmod(start_sod_s_ + elapsed_s_, kSecondsPerDay);
}

void ScriptBackend::Pause(double seconds) {
  // Negative, infinite and NaN pauses are dropped, so the clock never runs backwards and Now can
  // convert it to whole numbers.
  if (std::isfinite(seconds) && seconds > 0) elapsed_s_ += seconds;
}

DateTime ScriptBackend::Now() {
  const double total = start_sod_s_ + elapsed_s_;
  // Pauses can pass midnight: a start at 86390 s plus 20 s gives 86410, which is one day on and 10
  // seconds into it.
  const double days = std::floor(total / kSecondsPerDay);
  const long sod = static_cast<long>(std::floor(total - days * kSecondsPerDay));
  DateTime dt;
  CivilFromDays(start_day_ + static_cast<long>(days), dt.year, dt.month, dt.day);
  dt.hour = static_cast<int>(sod / 3600);
  dt.minute = static_cast<int>(sod / 60 % 60);
  dt.second = static_cast<int>(sod % 60);
  return dt;
}

}  // namespace morva
