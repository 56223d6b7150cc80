#include "app/error_screen.h"

#include "app/delay.h"
#include "design/number_format.h"
#include "screens/screen_kit.h"

namespace morva {

std::string ErrorMessage(int code) {
  switch (code) {
    case 1:
      return "    Device Name or Type Missing     ";
    case 2:
      return "Incorrect Data Entry or Missing Data";
    case 5:
      return "       Illegal Function Call        ";
    case 6:
      return "              Overflow              ";
    case 7:
      return "           Out of Memory            ";
    case 9:
      return "       Subscript out of Range       ";
    case 11:
      return "          Division by Zero          ";
    case 14:
      return "        Out of String Space         ";
    case 40:
      return "         Variable Required          ";
    case 52:
      return "         No Name Specified          ";
    case 53:
      return "          File not Found            ";
    case 64:
      return "         No Name Specified          ";
    case 75:
      return "       Path/File Access Error       ";
    case 76:
      return "          Path not Found            ";
    default:
      return "";
  }
}

Screen ErrorScreen(Program& program) {
  const int code = program.error_code;
  program.video.SetTextMode();
  TextScreen& screen = program.video.Text();
  screen.SetColor(0, 0);
  screen.Clear();

  screen.SetColor(14, 0);
  screen.Locate(10, 33);
  screen.PrintLine("Error # " + GeneralNumber(static_cast<float>(code)));

  screen.SetColor(12, 0);
  screen.Locate(12, 22);
  screen.Print(ErrorMessage(code));

  if (code == 52 || code == 64 || code == 53) {
    program.backend->Present(program.video);
    Delay(*program.backend, 2);
    screen.Clear();
    // A bad name starts again the dialogue it was typed into; a missing file
    // always goes back to the file selection.
    if (code == 53) return Screen::LoadDesignFile;
    return program.error_dialogue == Screen::SaveDesignFile ? Screen::SaveDesignFile
                                                            : Screen::LoadDesignFile;
  }

  screen.SetColor(10, 0);
  screen.Locate(14, 28);
  screen.Print("<CR> to Restart Program");
  screen.SetColor(0, 0);
  screen.Locate(16, 40);
  LineInput(program);
  screen.Clear();
  return Screen::Title;
}

}  // namespace morva
