/*
 * Runs the synthesis on the program's record and flags, answers its warnings through a window on
 * the screen, and turns its result into the next screen.
 */
#include "screens/design_chain.h"

#include "design/synthesis.h"
#include "screens/design_warning.h"

namespace morva {

Screen DesignChain(Program& program) {
  const auto answer = [&program](int code) { return ShowDesignWarning(program, code); };
  switch (Synthesize(program.record, program.flags, answer)) {
    case SynthesisResult::RestartChain:
      return Screen::DesignChain;
    case SynthesisResult::SelectR2ThenPlot:
      return Screen::SelectR2ThenPlot;
    case SynthesisResult::Done:
      break;
  }
  return Screen::SelectR2;
}

}  // namespace morva
