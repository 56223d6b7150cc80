#include "screens/plot_stand_in.h"

#include "screens/screen_kit.h"

namespace morva {

Screen PlotStandIn(Program& program) {
  program.video.SetTextMode();
  PrintAt(program.video, 12, 22, 14, 0, "The Bode plot screen is not built yet.");
  PrintAt(program.video, 14, 22, 10, 0, "Press any key for the main menu.");
  (void)WaitKey(program);
  return Screen::Title;
}

}  // namespace morva
