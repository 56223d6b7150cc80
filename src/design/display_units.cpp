/*
 * Scales a value to suit its size, notes which unit that was, and formats the pair as a fixed
 * field with its unit word. The Scale functions choose the unit index, and ScaledField uses that
 * index to pick from the words its caller passes, so both must list units in the same order.
 */
#include "design/display_units.h"

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/number_format.h"

namespace morva {

namespace {

// value * factor, or value / divisor, rounded to 32 bits.
Scaled Times(float value, float factor, int unit) {
  return Scaled{checked::Store(static_cast<double>(value) * factor), unit};
}
Scaled Over(float value, float divisor, int unit) {
  return Scaled{checked::Store(static_cast<double>(value) / divisor), unit};
}

// Plain below the bound, in millions from it.
Scaled Millions(float value, float bound) {
  // The bound itself counts as millions: a frequency of 100000 Hz becomes 0.1 with unit 1.
  if (value >= bound) return Over(value, 1000000.0f, 1);
  return Scaled{value, 0};
}

}  // namespace

Scaled ScaleFrequency(float hz) {
  return Millions(hz, 100000.0f);
}

Scaled ScaleResistance(float ohms, bool in_report) {
  return Millions(ohms, in_report ? 1000000.0f : 100000.0f);
}

Scaled ScaleCapacitance(float farads) {
  if (farads < 1e-8f) return Times(farads, 1e12f, 0);
  return Times(farads, 1000000.0f, 1);
}

Scaled ScaleRatio(float ratio) {
  return Millions(ratio, 100000.0f);
}

Scaled ScaleKV(float kv) {
  const double hz_per_v = kv / (2.0 * PI);
  // The bound applies to rad/s/V though the result is in Hz/V, so the change to MHz/V comes at
  // about 15915 Hz/V.
  if (kv >= 100000.0f) return Scaled{hz_per_v / 1000000.0, 1, false};
  return Scaled{hz_per_v, 0, false};
}

Scaled ScaleTime(float seconds, TimeKind kind) {
  if (seconds < 0.001f) return Times(seconds, 1000000.0f, 0);
  // T2 stops here however long it is, so 5 s becomes 5000 mS; the tests below see the other kinds
  // from 1 s up.
  if (kind == TimeKind::T2 || seconds < 1.0f) return Times(seconds, 1000.0f, 1);
  if (seconds < 100000.0f || kind == TimeKind::TL) return Scaled{seconds, 2};
  return Over(seconds, 1000000.0f, 3);
}

std::string ScaledField(const Scaled& scaled, int before, int after) {
  if (scaled.single) return SingleField(static_cast<float>(scaled.value), before, after);
  return FixedField(scaled.value, before, after);
}

std::string ScaledField(const Scaled& scaled, int before, int after, const UnitWords& words,
                        std::size_t width) {
  return ScaledField(scaled, before, after) + PaddedWord(words.at(scaled.unit), width);
}

std::string PaddedWord(std::string_view word, std::size_t width) {
  std::string text(word);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace morva
