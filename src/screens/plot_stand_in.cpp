#include "screens/plot_stand_in.h"

#include "design/analysis.h"
#include "design/number_format.h"
#include "design/warnings.h"
#include "screens/design_warning.h"
#include "screens/screen_kit.h"

namespace morva {

Screen PlotStandIn(Program& program) {
  DesignRecord& r = program.record;
  DesignFlags& flags = program.flags;
  Video& video = program.video;
  video.SetTextMode();
  PrintAt(video, 8, 22, 14, 0, "The Bode plot screen is not built yet.");

  // What a drawing of the plot computes, without the curves.
  AnalyzeComponents(r);
  if (flags.warning_answer != 1) {
    const auto answer = [&program](int code) { return ShowDesignWarning(program, code); };
    if (PlotMarginWarnings(r, flags, answer)) AnalyzeComponents(r);
  }
  flags.warning_answer = 1;
  VcoNoise(r);
  if (ComputeFigures(r, flags).pull_in_warning) {
    (void)ShowDesignWarning(program, kPullInWarning);
    return Screen::ChangeValues;
  }

  const struct {
    const char* label;
    float value;
  } lines[] = {{"BW =", r.BW}, {"DF =", r.DF}, {"R1 =", r.R1}, {"C1 =", r.C1}, {"R2 =", r.R2}};
  int row = 10;
  for (const auto& line : lines) {
    PrintAt(video, row, 22, 7, 0, line.label);
    PrintAt(video, row++, 27, 15, 0, GeneralNumber(line.value));
  }
  PrintAt(video, 16, 22, 10, 0, "Press any key for the results.");
  (void)WaitKey(program);
  return Screen::Results;
}

}  // namespace morva
