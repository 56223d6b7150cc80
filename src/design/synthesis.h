#pragma once

#include <optional>

#include "design/design_record.h"
#include "design/warnings.h"

// The loop-filter synthesis: from the wanted loop (W3, DF, the gains, the
// loop type) to K, WN, T1, T2 and the gain margins, then to C1 and R1 for a
// chosen R2. Every value is rounded to 32 bits as it is stored; an arithmetic
// fault raises its run-time error at the step that meets it and leaves in the
// record what was stored before.
namespace morva {

// The loop gain K, the natural frequency WN and the time constants T2 and T1
// from the wanted bandwidth and damping (KO := 1 first for the passive loop).
void SynthesizeTimeConstants(DesignRecord& record);

// Stores gain margin LO (unless loaded from a file) and
// returns warning 2 when it is due (active loop, LO below 20 dB).
std::optional<GainWarning> SynthesisLowMarginTest(DesignRecord& record, const DesignFlags& flags);

// Stores gain margin HI (unless loaded from a file) and
// returns warning 3 when it is due (HI below 20 dB).
std::optional<GainWarning> SynthesisHighMarginTest(DesignRecord& record, const DesignFlags& flags);

// Where the design chain goes after the synthesis.
enum class SynthesisResult {
  Done,              // no warning, or only an Enter on warning 2: R2 selection, components
  RestartChain,      // F10: KO or KA adjusted, run the chain from the beginning
  SelectR2ThenPlot,  // Enter on warning 3: R2 selection, components, then the Bode plot
};

// The whole synthesis with its warnings; `answer` is asked for each warning
// that is due and its answer is stored in the flags.
SynthesisResult Synthesize(DesignRecord& record, DesignFlags& flags, const WarningAnswer& answer);

// C1 := T2/R2, then R1 := T1/C1. R2 is not changed.
void ComputeComponents(DesignRecord& record);

}  // namespace morva
