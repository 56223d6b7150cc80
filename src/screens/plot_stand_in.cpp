/*
 * Shows five values of the design record on a text page, waits for a key and returns to the title.
 */
#include "screens/plot_stand_in.h"

#include "design/number_format.h"
#include "screens/screen_kit.h"

namespace morva {

Screen PlotStandIn(Program& program) {
  const DesignRecord& r = program.record;
  Video& video = program.video;
  // PrintAt follows the video mode, so text mode is set before the first write.
  video.SetTextMode();
  PrintAt(video, 8, 22, 14, 0, "The Bode plot screen is not built yet.");
  const struct {
    const char* label;
    float value;
  } lines[] = {{"BW =", r.BW}, {"DF =", r.DF}, {"R1 =", r.R1}, {"C1 =", r.C1}, {"R2 =", r.R2}};
  int row = 10;
  for (const auto& line : lines) {
    PrintAt(video, row, 22, 7, 0, line.label);
    // The row advances only after the value, so label and value share a line; the five lines fill
    // rows 10 to 14.
    PrintAt(video, row++, 27, 15, 0, GeneralNumber(line.value));
  }
  PrintAt(video, 16, 22, 10, 0, "Press any key for the main menu.");
  (void)WaitKey(program);
  return Screen::Title;
}

}  // namespace morva
