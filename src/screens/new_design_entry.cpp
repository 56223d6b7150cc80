#include "screens/new_design_entry.h"

#include "design/typed_values.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"
#include "screens/select_detector.h"

namespace morva {

namespace {

// Each prompt at column 12, its field at column 60.
float Ask(Program& program, int row, int help_topic, std::string_view text) {
  return AskNumber(program, {row, 12, 60, help_topic, text});
}

}  // namespace

Screen NewDesignEntry(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {6, 27, 14, 0, " INPUT DESIGN PARAMETERS "},
      {18, 9, 14, 0, " R"},
      {18, 11, 10, 0, "estart Data Entry "},
      {18, 35, 14, 0, " F1 "},
      {18, 39, 9, 0, "Test Values"},
      {18, 58, 14, 0, " H"},
      {18, 60, 10, 0, "ELP Screen "},
  };
  Video& video = program.video;
  DesignRecord& r = program.record;
  TextScreen& t = video.Text();
  t.SetColor(1, 1);
  t.Clear();
  FrameBox(t, 12, 40, 10, 66, 0, 15, 11);
  program.field.mode = EntryMode::NewDesign;
  program.field.esc = EscMode::EscToMainMenu;
  program.field.blank_colour = 3;
  PrintTexts(video, kTexts);

  r.BW = Ask(program, 8, 1, "Enter 3dB BandWidth Desired    (BW) HZ    ");
  r.W3 = AngularBandwidth(r.BW);
  r.DF = Ask(program, 9, 2, "Enter Desired Dampening Factor (DF)        ");
  r.KV = KVFromTyped(Ask(program, 10, 3, "Enter VCO Tuning Sensitivity   (KV) HZ/V  "));
  r.KD = Ask(program, 11, 4, "Enter Phase Det Sensitivity    (KD) V/Rad ");

  SaveScreen(program);
  SelectDetector(program);
  RestoreScreen(program);

  r.KA = Ask(program, 12, 7, "Enter Optional Gain            (KA) Ratio ");
  if (r.loop_type == kActiveLoop) {
    r.KO = Ask(program, 13, 10, "Enter OP Amp Open Loop Gain    (KO) Ratio ");
  }
  r.N = Ask(program, 14, 5, "Enter Frequency Division        (N)       ");
  r.FR = Ask(program, 15, 9, "Enter Reference Frequency      (FR) HZ    ");
  return Screen::DesignChain;
}

}  // namespace morva
