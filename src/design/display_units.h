#pragma once

#include <array>
#include <string>
#include <string_view>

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

// The unit words that follow a value, indexed by the unit the rules above
// choose (Scaled::unit). This is the one home of the unit words: the
// screens, the printed report and the batch table take theirs from here.
// A word that follows a fixed field carries the blanks that set it off from
// the number, as the output's layout has them, so that where one output
// spells a unit otherwise than another both spellings stand here.
using UnitWords = std::array<std::string_view, 4>;

// The scaled value in its fixed field, followed by its unit word and as many
// blanks as bring the word to `width` characters, where a screen gives its
// units a column of fixed width.
std::string ScaledField(const Scaled& scaled, int before, int after, const UnitWords& words,
                        std::size_t width = 0);

// A word followed by blanks up to `width` characters.
std::string PaddedWord(std::string_view word, std::size_t width);

namespace unit_words {

// Frequencies, on every output.
inline constexpr UnitWords kFrequency = {"  HZ", " MHZ"};
// The filter's pole F1 and zero F2, whose field in Hz has a fourth decimal.
inline constexpr UnitWords kPoleOrZero = {" HZ", " MHZ"};
// KA, KO and N.
inline constexpr UnitWords kRatio = {"", " M"};
// KV, shown in Hz/V.
inline constexpr UnitWords kKV = {"  HZ/V", " MHZ/V"};
// C1 on the results screen and in the report.
inline constexpr UnitWords kCapacitance = {" pF", " uF"};
// R1 and R2 on the results screen and in the batch table.
inline constexpr UnitWords kResultsResistance = {" Ohms", "MOhms"};
// R1 and R2 in the printed report.
inline constexpr UnitWords kReportResistance = {" Ohms", " MOhms"};
// R1, R2 and C1 on the component screen, two blanks off the number.
inline constexpr UnitWords kComponentResistance = {"  Ohms", " MOhms"};
inline constexpr UnitWords kComponentCapacitance = {"  pF", "  uF"};
// The lock-in time TL, on every output (it has no megaseconds).
inline constexpr UnitWords kLockinTime = {" uS", " mS", "  S", "  S"};
// The pull-in time TP on the results screen and in the batch table.
inline constexpr UnitWords kResultsPullinTime = {" uS", " mS", " Sec", "MegS"};
// The pull-in time TP in the printed report.
inline constexpr UnitWords kReportPullinTime = {" uS", " mS", "  Sec", " MegS"};
// The filter's time constants T1 and T2, on every output.
inline constexpr UnitWords kFilterTime = {" uS", " mS", "  S", " MegS"};
// The decade lines under the Bode plot: Hz, kHz, MHz, GHz.
inline constexpr UnitWords kDecade = {" HZ", "KHZ", "MHZ", "GHZ"};

// Values shown as they are.
inline constexpr std::string_view kDecibels = " dB";
inline constexpr std::string_view kDecibelVolts = " dBV";  // the Bode plot's magnitude scale
inline constexpr std::string_view kDegrees = " Deg";
inline constexpr std::string_view kVoltsPerRadian = " V/RAD";
inline constexpr std::string_view kReportVoltsPerRadian = " V/Rad";

// Words after a number in the general format, which ends in its own blank.
inline constexpr std::string_view kSeconds = "S";
inline constexpr std::string_view kPerSecond = "1/S";
inline constexpr std::string_view kRadiansPerSecond = "RAD/S";

}  // namespace unit_words

}  // namespace morva
