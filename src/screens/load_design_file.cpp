#include "screens/load_design_file.h"

#include <string>

#include "files/design_file.h"
#include "program/delay.h"
#include "screens/design_file_listing.h"
#include "screens/screen_kit.h"

namespace morva {

Screen LoadDesignFile(Program& program) {
  Video& video = program.video;
  TextScreen& screen = video.Text();
  // The caller has cleared the screen; the listing starts at its top.
  screen.SetColor({ink::kWhite, paper::kBlack});
  screen.Locate(1, 1);
  ListDesignFiles(program, 19);
  PrintAt(video, 20, 16, {ink::kYellow, paper::kBlack},
          "Enter Design File Name (.MRV assumed) then <CR>");
  PrintAt(video, 21, 26, {ink::kWhite, paper::kBlack}, "<CR> to exit File Selection");
  screen.SetColor({ink::kBrightWhite, paper::kBlack});
  screen.Locate(23, 37);
  const std::string typed = LineInput(program);

  if (typed.empty()) {
    screen.Clear();
    PrintAt(video, 12, 31, {ink::kLightRed, paper::kBlack}, "No File Selected!");
    screen.SetColor({ink::kBrightWhite, paper::kBlack});
    program.backend->Present(video);
    Delay(*program.backend, 2);
    return Screen::Title;
  }

  screen.Clear();
  // The design is read into a copy, so that a file that cannot be read,
  // holds too few numbers or a design that cannot be analysed leaves the
  // design in memory as it was.
  DesignRecord record = program.record;
  DesignFlags flags = program.flags;
  ReadDesignFile(record, flags, TypedToFileName(typed));
  program.record = record;
  program.flags = flags;
  return Screen::BodePlot;
}

}  // namespace morva
