#pragma once

#include <string>

namespace morva {

// A value scaled into the unit its size chooses; `unit` indexes the unit
// words of the screen that shows it (0 the smaller unit, 1 the larger; for
// times 0 uS, 1 mS, 2 seconds, 3 megaseconds). The bounds are compared and
// the scaling done in 32 bits, as the record holds its values; only KV, which
// goes through PI, is scaled in 64 bits (`single` is then false). A scaled
// value too large for 32 bits raises error 6.
struct Scaled {
  double value;
  int unit;
  bool single = true;
};

// Frequencies (FN, FX, F3, FL, FT, FP, noise bandwidth, F1, F2, FR): Hz below
// 100000, MHz from there.
Scaled ScaleFrequency(float hz);
// R1, R2: ohms below the bound (100000 on the screens, 1000000 in the
// printed report), megohms from there.
Scaled ScaleResistance(float ohms, bool in_report);
// C1: pF below 1E-8 F, uF from there.
Scaled ScaleCapacitance(float farads);
// KA, KO, N: plain below 100000, millions from there.
Scaled ScaleRatio(float ratio);
// KV from the stored rad/s/V: Hz/V while the stored value is below 100000,
// MHz/V from there.
Scaled ScaleKV(float kv_rad_per_s_per_v);

enum class TimeKind { TL, TP, T1, T2 };
// Times: uS below 0.001 s, mS below 1 s, seconds below 100000 s, megaseconds
// from there; TL stays in seconds above 100000 s, and T2 stays in mS from
// 0.001 s up.
Scaled ScaleTime(float seconds, TimeKind kind);

// The scaled value in a fixed field of `before` and `after` positions.
std::string ScaledField(const Scaled& scaled, int before, int after);

}  // namespace morva
