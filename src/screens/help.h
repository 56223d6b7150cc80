#pragma once

#include <optional>

#include "program/program.h"

namespace morva {

// The quantities the numeric fields ask for, each with the help page that H
// shows and the test value that F1 offers, where it has them (the numbers
// are those the help pages have always been known by).
enum class HelpTopic {
  Bandwidth = 1,        // BW: page, test value 10000 Hz
  Damping = 2,          // DF: page, 0.707
  VcoGain = 3,          // KV: page, 5000000 Hz/V
  DetectorGain = 4,     // KD: page, 0.796 V/rad
  Division = 5,         // N: page, 400
  Gain = 7,             // KA: page, 10
  Reference = 9,        // FR: page, 500000 Hz
  OpAmpGain = 10,       // KO: page, 100000
  StandardValues = 11,  // the components: page, no test value
  DefaultR2 = 13,       // R2 of the R2 selection: page, 1000 ohms
  StandardR1 = 14,      // no page, 15000 ohms
  StandardC1 = 15,      // no page, 4.7E-08 F
  StandardR2 = 16,      // no page, 1000 ohms
};

// The value F1 puts into a field of the topic; none when it has none.
[[nodiscard]] std::optional<float> TestValue(HelpTopic topic);

// Whether the topic has a page for H.
[[nodiscard]] bool HasHelpPage(HelpTopic topic);

// Shows the help page of a topic over the current text screen, waits for
// Enter (nothing typed is shown) and puts the screen back as it was. The
// colour afterwards is bright white on cyan. A topic without a page shows
// nothing and waits for nothing.
void ShowHelp(Program& program, HelpTopic topic);

// The two-page formula sheet of the option menu: PgDn turns to the second
// page, PgUp back to the first, Enter ends it. The caller saves and restores
// the screen around it; the colour afterwards is blue on blue.
void FormulaSheet(Program& program);

}  // namespace morva
