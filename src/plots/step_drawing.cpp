/*
 * Plots the two step responses pixel by pixel and formats the lines of the information box.
 */
#include "plots/step_drawing.h"

#include "design/display_units.h"
#include "design/number_format.h"
#include "platform/palette.h"
#include "plots/response_model.h"

namespace morva {

void DrawStepCurves(GraphicsScreen& g, float DF) {
  for (int i = 1; i <= kSweepSamples; ++i) {
    const StepSample s = StepResponseAt(i, DF);
    // Sample 1 lands on column 84 and sample 481 on 564, the plot's right edge.
    const int x = kStepLeft + (i - 1);
    g.SetPixel(x, FrequencyStepRow(s.A), ega::kYellow);
    g.SetPixel(x, PhaseStepRow(s.B), ega::kLightGreen);
  }
}

std::string DampingText(float DF) {
  return "Damping = " + SingleField(DF, 3, 3);
}

namespace {

constexpr std::string_view kLockinTimeLabel = "     TL = ";

}  // namespace

std::string LockinTimeText(float TL) {
  return std::string(kLockinTimeLabel) +
         ScaledField(ScaleTime(TL, TimeKind::TL), 3, 3, unit_words::kLockinTime);
}

std::string NoLockinTimeText() {
  // Ten blanks match "###.### uS": seven for the number, one space, two for the unit.
  return std::string(kLockinTimeLabel) + std::string(10, ' ');
}

}  // namespace morva
