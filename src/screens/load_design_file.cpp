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
  screen.SetColor(ega::kWhite, ega::kBlack);
  screen.Locate(1, 1);
  ListDesignFiles(program, 19);
  PrintAt(video, 20, 16, ega::kYellow, ega::kBlack,
          "Enter Design File Name (.MRV assumed) then <CR>");
  PrintAt(video, 21, 26, ega::kWhite, ega::kBlack, "<CR> to exit File Selection");
  screen.SetColor(ega::kBrightWhite, ega::kBlack);
  screen.Locate(23, 37);
  const std::string typed = LineInput(program);

  if (typed.empty()) {
    screen.Clear();
    PrintAt(video, 12, 31, ega::kLightRed, ega::kBlack, "No File Selected!");
    screen.SetColor(ega::kBrightWhite, ega::kBlack);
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
