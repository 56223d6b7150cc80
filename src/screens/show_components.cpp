#include "screens/show_components.h"

#include "design/analysis.h"
#include "design/display_units.h"
#include "screens/help.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kStandardValuesHelp = 11;

std::string ResistanceText(float ohms) {
  return ScaledField(ScaleResistance(ohms, false), 5, 3, unit_words::kComponentResistance);
}

std::string CapacitanceText(float farads) {
  return ScaledField(ScaleCapacitance(farads), 5, 3, unit_words::kComponentCapacitance);
}

// R1, C1 and R2 as the user's standard parts, then the analysis.
void EnterStandardValues(Program& program) {
  Video& video = program.video;
  DesignRecord& r = program.record;
  PrintAt(video, 12, 34, 3, 11, std::string(25, ' '));
  PrintAt(video, 14, 34, 3, 11, std::string(25, ' '));
  PrintAt(video, 13, 20, 3, 11, std::string(38, ' '));
  r.R1 = AskNumber(program, {13, 20, 54, 14, "Enter Standard R1 Value (Ohms)"});
  r.C1 = AskNumber(program, {14, 20, 54, 15, "Enter Standard C1 Value (Farads)"});
  r.R2 = AskNumber(program, {15, 20, 54, 16, "Enter Standard R2 Value (Ohms)"});
  AnalyzeComponents(r);
}

void DrawComponents(Program& program) {
  static constexpr ScreenText kKeys[] = {
      {12, 34, 14, 11, "R"},   {12, 35, 0, 11, "eSelect R2      "},
      {14, 34, 14, 11, "S"},   {14, 35, 0, 11, "tandard Values  "},
      {18, 53, 14, 0, " H"},   {18, 55, 10, 0, "ELP Screen "},
      {18, 15, 14, 0, " CR "}, {18, 19, 10, 0, "to use Calculated "},
  };
  Video& video = program.video;
  const DesignRecord& r = program.record;
  TextScreen& t = video.Text();
  t.SetColor(1, 1);
  t.Clear();
  FrameBox(t, 11, 40, 12, 56, 0, 15, 11);
  PrintAt(video, 6, 20, 0, 11, "R1 =");
  PrintAt(video, 6, 25, 15, 11, ResistanceText(r.R1));
  PrintAt(video, 7, 20, 0, 11, "C1 =");
  PrintAt(video, 7, 25, 15, 11, CapacitanceText(r.C1));
  PrintAt(video, 8, 20, 0, 11, "R2 =");
  PrintAt(video, 8, 25, 15, 11, ResistanceText(r.R2));
  program.field.mode = EntryMode::StandardValue;
  PrintTexts(video, kKeys);
}

}  // namespace

Screen ShowComponents(Program& program) {
  DrawComponents(program);
  for (;;) {
    switch (UpperKey(ReadKey(program))) {
      case 'R':
        return Screen::DesignChain;
      case 'S':
        EnterStandardValues(program);
        return Screen::BodePlot;
      case key::kEnter:
        AnalyzeComponents(program.record);
        return Screen::BodePlot;
      case 'H':
        ShowHelp(program, kStandardValuesHelp);
        break;
      default:
        break;
    }
  }
}

}  // namespace morva
