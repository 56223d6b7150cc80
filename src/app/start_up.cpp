#include "app/start_up.h"

#include "design/warnings.h"
#include "files/config_files.h"
#include "platform/palette.h"

namespace morva {

void StartUp(Program& program) {
  program.video.SetTextMode();
  program.directory_mask = "*.MRV";
  // The constants and defaults come before the configuration files, so that
  // a missing or short file can never leave them unset.
  NoteAnswer(program.flags, kAnswerEnter);
  program.flags.loaded_from_file = 0;
  program.plot.magnitude_range = 120;
  program.plot.vertical_offset = 161;
  program.plot.plot_mode = PlotMode::Bode;
  ReadDisplayConfig(program.dump);
  ReadProgramConfig(program.config);
}

void QuitProgram(Program& program) {
  program.video.Text().SetColor({ink::kWhite, paper::kBlack});
  program.video.SetTextMode();
  program.backend->Present(program.video);
}

}  // namespace morva
