/*
 * Draws the option menu over the results page and serves its keys until one of them leads to
 * another screen or ends the program. Printing, saving and the help sheet run inside the loop, and
 * the menu goes on after them. Saving and help keep a copy of the page to put back, while printing
 * just has the menu drawn again. A failed print or save leaves the loop by an exception.
 */
#include "screens/option_menu.h"

#include <string>

#include "design/captions.h"
#include "files/documentation.h"
#include "platform/printer.h"
#include "screens/acquisition_screen.h"
#include "screens/help.h"
#include "screens/print_job.h"
#include "screens/save_design_file.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

void DrawMenu(Video& video) {
  // An array because its first character is given by its code; the closing 0 ends the text when it
  // becomes a string_view.
  static constexpr char kShiftF1[] = {24, 'F', '1', 0};
  static constexpr ScreenText kTexts[] = {
      {17, 57, {ink::kYellow, paper::kBlack}, " Select Option "},
      {18, 56, {ink::kLightCyan, paper::kBrown}, kShiftF1},
      {18, 60, {ink::kBrightWhite, paper::kBrown}, "Print"},
      {19, 56, {ink::kLightCyan, paper::kBrown}, " F2"},
      {19, 60, {ink::kBrightWhite, paper::kBrown}, "Main Menu"},
      {20, 56, {ink::kLightCyan, paper::kBrown}, " F3"},
      {20, 60, {ink::kBrightWhite, paper::kBrown}, "Change Values"},
      {21, 56, {ink::kLightCyan, paper::kBrown}, " F4"},
      {21, 60, {ink::kBrightWhite, paper::kBrown}, "Bode Plot"},
      {22, 56, {ink::kLightCyan, paper::kBrown}, " F5"},
      {22, 60, {ink::kBrightWhite, paper::kBrown}, "Save to File"},
      {23, 57, {ink::kBrightWhite, paper::kBlack}, " Q"},
      {23, 59, {ink::kLightGreen, paper::kBlack}, "uit"},
      {23, 62, {ink::kWhite, paper::kBlack}, " [No Save] "},
      {22, 32, {ink::kYellow, paper::kBlack}, " H"},
      {22, 34, {ink::kLightGreen, paper::kBlack}, " FOR MORE HELP "},
  };
  // The frame takes rows 20 - 2 - 1 = 17 and 20 + 2 + 1 = 23, so the heading and the Quit line sit
  // on it and rows 18 to 22 hold the options. The help text at column 32 stands outside, left of
  // the frame at column 52.
  FrameBox(video, {20, 64, 4, 20}, {ink::kWhite, paper::kBlack}, paper::kBrown);
  PrintTexts(video, kTexts);
}

// The report on LPT1, under the title the results page shows.
void PrintReport(Program& program) {
  const DetectorCaption caption{program.last_detector_caption, program.last_detector_column};
  // If the printer fails, the job throws and the program goes on at the results page after the
  // error screen, not in this loop.
  RunPrintJob(program, program.options.printers.lpt1, Screen::Results,
              [&](const ChannelOpener& open) {
                const std::unique_ptr<PrinterChannel> printer = open();
                PrintDocumentation(program.record, caption, *printer, program.backend->Now());
              });
}

}  // namespace

Screen OptionMenu(Program& program) {
  Video& video = program.video;
  Backend& backend = *program.backend;
  // The title names the acquisition screen's key while the menu shows.
  struct HintOff {
    Backend& backend;
    ~HintOff() { backend.ShowKeyHint(""); }
  } hint_off{backend};
  DrawMenu(video);
  for (;;) {
    // Set again on each turn because saving and help take the hint away while they run.
    backend.ShowKeyHint(kAcquisitionHint);
    switch (ReadKey(program)) {
      case key::kShiftF1:
        PrintReport(program);
        DrawMenu(video);
        break;
      case key::kF2:
        return Screen::Restart;
      case key::kF3:
        return Screen::ChangeValues;
      case key::kF4:
        return Screen::BodePlot;
      case 'A':
      case 'a':
        return Screen::Acquisition;
      case key::kF5:
        backend.ShowKeyHint("");
        SaveScreen(program);
        ClearScreen(video);
        // An empty file name gives false, and the results page is then entered anew instead of
        // being restored. After a save the copy made above comes back and the menu continues. The
        // copy must be made before the clear.
        if (!SaveDesignFile(program)) return Screen::Results;
        RestoreScreen(program);
        break;
      case 'Q':
      case 'q':
        video.Text().SetColor({ink::kBrightWhite, paper::kBlack});
        video.Text().Clear();
        // The loop shows the page through ReadKey, which is not reached again, so the cleared page
        // has to be presented here.
        program.backend->Present(video);
        throw EndProgram{0};
      case 'H':
      case 'h':
        backend.ShowKeyHint("");
        SaveScreen(program);
        FormulaSheet(program);
        RestoreScreen(program);
        break;
      default:
        break;
    }
  }
}

}  // namespace morva
