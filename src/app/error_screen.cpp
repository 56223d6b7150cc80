#include "app/error_screen.h"

#include <utility>

#include "design/number_format.h"
#include "platform/run_error.h"
#include "program/delay.h"
#include "screens/screen_kit.h"

namespace morva {

Screen ErrorScreen(Program& program) {
  const int code = program.error_code;
  program.video.SetTextMode();
  TextScreen& screen = program.video.Text();
  screen.SetColor({ink::kBlack, paper::kBlack});
  screen.Clear();

  screen.SetColor({ink::kYellow, paper::kBlack});
  screen.Locate(10, 33);
  screen.PrintLine("Error # " + GeneralNumber(static_cast<float>(code)));

  screen.SetColor({ink::kLightRed, paper::kBlack});
  screen.Locate(12, 22);
  screen.Print(ErrorMessage(code));

  if (code == 52 || code == 64 || code == 53) {
    program.backend->Present(program.video);
    Delay(*program.backend, 2);
    screen.Clear();
    // A bad name starts again the dialogue it was typed into; a missing file
    // always goes back to the file selection.
    if (code == 53) return Screen::LoadDesignFile;
    return program.error_screen == Screen::SaveDesignFile ? Screen::SaveDesignFile
                                                          : Screen::LoadDesignFile;
  }

  screen.SetColor({ink::kLightGreen, paper::kBlack});
  screen.Locate(14, 28);
  screen.Print("<CR> to Restart Program");
  screen.SetColor({ink::kBlack, paper::kBlack});
  screen.Locate(16, 40);
  LineInput(program);
  screen.Clear();
  // After a failed print, back to the screen it was asked from.
  return std::exchange(program.error_resume, Screen::Title);
}

}  // namespace morva
