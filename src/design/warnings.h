#pragma once

#include <functional>
#include <optional>
#include <string>

#include "design/design_record.h"

// The three design warnings and the gain-margin tests made when the Bode plot
// is drawn. Nothing here draws: a caller passes a `WarningAnswer` that shows
// the window (or answers for a script) and says which key closed it, and the
// tests apply the answer to the record. A caller may rely on these rules:
// no test is made and no answer is asked for while the loaded-from-file flag
// is 1; the answer is stored in the warning-answer flag; an F10 answer to a
// gain-margin warning multiplies KO or KA by the factor, raised to the next
// 32-bit value that reaches 20 dB where the product falls just short.
namespace morva {

inline constexpr int kLowMarginWarning = 2;   // "Gain Margin LO < 20dB"
inline constexpr int kHighMarginWarning = 3;  // "Gain Margin HI < 20dB"
inline constexpr int kPullInWarning = 4;      // "4*DF*WN*K < 2*WN^2"

inline constexpr int kAnswerEnter = 0;
inline constexpr int kAnswerF10 = 1;

// Shows warning `code` and returns kAnswerEnter or kAnswerF10.
using WarningAnswer = std::function<int(int code)>;

// Keeps the answer to a warning; a plot after it tests its margins afresh.
void NoteAnswer(DesignFlags& flags, int answer);

// Whether the plot leaves its gain-margin warnings out: it has tested them
// since the last answer, or that answer was F10, which has just set a gain
// for a 20 dB margin.
bool PlotMarginsSettled(const DesignFlags& flags);

// The warning's first line without the blanks that centre it in the window.
std::string WarningText(int code);

// A gain-margin warning that is due, with the margin it warns of. The
// factor that F10 applies, 10^(1 - margin/20), is computed only when F10 is
// answered: for a margin far below 0 dB it lies beyond single precision, and
// Enter keeps the gain without it.
struct GainWarning {
  int code;      // kLowMarginWarning (adjusts KO) or kHighMarginWarning (KA)
  float margin;  // dB, below 20
};

// 10^(1 - margin/20), rounded to 32 bits.
float AdjustmentFactor(float margin_db);

// The warning of `code` when `margin_db` is below 20 dB.
std::optional<GainWarning> MarginWarning(int code, float margin_db);

// Where the margin is recomputed after an adjustment: by the synthesis (its
// own T1 and T2 from the wanted loop) or by the analysis of the components.
enum class MarginStage { Synthesis, Analysis };

// The margin of warning `code` that `stage` computes for `record` with KO
// (code 2) or KA (code 3) replaced by `gain`. The record is not changed.
float RecomputedMargin(const DesignRecord& record, int code, MarginStage stage, float gain);

// The KO or KA that F10 leaves: the gain times the factor (raising 6 when the
// factor lies beyond single precision); where that
// product leaves the recomputed margin short of 20 dB (one rounding step, as
// 32-bit arithmetic can), the smallest 32-bit value above it that reaches
// 20 dB, so the test does not fire again. For gains that are not positive
// the plain product.
float AdjustedGain(const DesignRecord& record, const GainWarning& warning, MarginStage stage);

// Stores AdjustedGain into KO or KA.
void ApplyGainAdjustment(DesignRecord& record, const GainWarning& warning, MarginStage stage);

// The plot-time tests, step by step, for callers that draw between them.
// Each stores its margin (unless the design was loaded from a file) and
// returns the warning that is due.
std::optional<GainWarning> PlotLowMarginTest(DesignRecord& record, const DesignFlags& flags);
std::optional<GainWarning> PlotHighMarginTest(DesignRecord& record, const DesignFlags& flags);

// Both plot-time tests with their answers. Returns true when KO or KA was
// adjusted, so the caller runs the analysis of the components again.
bool PlotMarginWarnings(DesignRecord& record, DesignFlags& flags, const WarningAnswer& answer);

}  // namespace morva
