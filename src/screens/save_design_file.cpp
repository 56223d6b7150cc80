/*
 * Asks for a file name below a list of the existing designs and writes the design record under it.
 * The dialogue itself returns whether a file was written and lets errors pass. SaveDesignFile
 * catches a RunError, notes its code and the screen to come back to, and jumps to the error
 * screen. The option menu uses that boolean, while the screen version goes to the results page
 * either way.
 */
#include "screens/save_design_file.h"

#include <filesystem>
#include <string>

#include "files/design_file.h"
#include "platform/run_error.h"
#include "program/delay.h"
#include "program/showing.h"
#include "screens/design_file_listing.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

bool RunSaveDialogue(Program& program) {
  const Showing showing(program, "SaveDesignFile");
  Video& video = program.video;
  TextScreen& screen = video.Text();
  screen.SetColor({ink::kWhite, paper::kBlack});
  screen.Clear();
  screen.Locate(2, 5);
  ListDesignFiles(program, 19);
  PrintAt(video, 20, 19, {ink::kLightGreen, paper::kBlack},
          "Enter New Design File Name  (.MRV assumed)");
  PrintAt(video, 21, 29, {ink::kWhite, paper::kBlack}, "<CR> to exit Save File");
  PrintAt(video, 22, 3, {ink::kYellow, paper::kBlack}, "CAUTION!");
  PrintAt(video, 22, 12, {ink::kWhite, paper::kBlack},
          "Any .MRV Files with the same Name will be written over.");
  screen.SetColor({ink::kBrightWhite, paper::kBlack});
  // LineInput starts at the write position in the current colour, and the prompts above have
  // changed both, so the two are set last.
  screen.Locate(24, 37);
  const std::string typed = LineInput(program);

  if (typed.empty()) {
    screen.Clear();
    PrintAt(video, 12, 33, {ink::kLightRed, paper::kBlack}, "No File Saved!");
    // Delay is given the backend but not the page, so the message must be presented first or it
    // would not be seen during the pause.
    program.backend->Present(video);
    Delay(*program.backend, 2);
    return false;
  }

  screen.Clear();
  // A failed write leaves here by an exception, so the message that the file was created appears
  // only after the write has returned.
  const std::filesystem::path file = WriteDesignFile(program.record, TypedToFileName(typed));

  screen.SetColor({ink::kYellow, paper::kBlack});
  screen.Clear();
  PrintAt(video, 12, 35, {ink::kYellow, paper::kBlack}, FileNameToScreen(file.string()));
  PrintAt(video, 14, 30, {ink::kBrightWhite, paper::kBlack}, " Design File Created");
  program.backend->Present(video);
  Delay(*program.backend, 2);
  return true;
}

}  // namespace

bool SaveDesignFile(Program& program) {
  try {
    return RunSaveDialogue(program);
  } catch (const RunError& failure) {
    // Called from the option menu, the dialogue runs inside that screen; the
    // failure names the dialogue, so that after a bad name the error screen
    // opens the dialogue again rather than the load dialogue.
    program.error_code = failure.code;
    // Both fields must be set before the throw, which carries nothing but the target screen.
    program.error_screen = Screen::SaveDesignFile;
    throw GoTo{Screen::Error};
  }
}

Screen SaveDesignFileScreen(Program& program) {
  (void)SaveDesignFile(program);
  return Screen::Results;
}

}  // namespace morva
