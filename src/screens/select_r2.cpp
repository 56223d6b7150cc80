#include "screens/select_r2.h"

#include "design/display_units.h"
#include "design/number_format.h"
#include "design/synthesis.h"
#include "program/delay.h"
#include "screens/change_values.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr float kDefaultR2 = 1000;

// The screen and its field. Returns false when Esc left the field while an
// R2 exists: the user wants to change values instead.
bool ChooseR2(Program& program) {
  static constexpr ScreenText kKeys[] = {
      {18, 10, {ink::kYellow, paper::kBlack}, " ESC "},
      {18, 15, {ink::kLightGreen, paper::kBlack}, "Modify "},
      {18, 31, {ink::kYellow, paper::kBlack}, " F1 "},
      {18, 35, {ink::kLightBlue, paper::kBlack}, "Default R2 "},
      {18, 57, {ink::kYellow, paper::kBlack}, " H"},
      {18, 59, {ink::kLightGreen, paper::kBlack}, "ELP Screen "},
  };
  Video& video = program.video;
  DesignRecord& r = program.record;
  TextScreen& t = video.Text();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  FrameBox(t, {12, 40, 10, 66}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  PrintAt(video, 8, 30, {ink::kBlack, paper::kLightCyan}, "T1 =");
  PrintAt(video, 8, 37, {ink::kBrightWhite, paper::kLightCyan},
          GeneralNumber(r.T1) + " " + std::string(unit_words::kSeconds));
  PrintAt(video, 9, 30, {ink::kBlack, paper::kLightCyan}, "T2 =");
  PrintAt(video, 9, 37, {ink::kBrightWhite, paper::kLightCyan},
          GeneralNumber(r.T2) + " " + std::string(unit_words::kSeconds));
  PrintTexts(video, kKeys);
  const float value = AskNumber(program, {14, 20, 58}, "Select standard value for R2 (Ohms)",
                                TopicField(HelpTopic::DefaultR2, EscMode::EscReturnsNothing));
  if (value != 0) {
    r.R2 = value;
    return true;
  }
  if (r.R2 != 0) return false;
  PrintAt(video, 22, 30, {ink::kBrightWhite, paper::kBlue}, "Using Default R2");
  program.backend->Present(video);
  Delay(*program.backend, 1);
  r.R2 = kDefaultR2;
  return true;
}

// The change-values screen edits the bandwidth as F3, the actual bandwidth
// an analysis leaves equal to BW. Before the first analysis of this design
// F3 is 0 or left from another design: it starts from the wanted BW, so that
// the screen shows it and a recalculation keeps it. After an analysis F3 is
// this design's, perhaps as just typed on that screen, and stays.
//
// When a recalculation on that screen led here through its warnings (its
// letter is still the screen's last key), the warnings have had their
// answers and the synthesis is done: the recalculation ends here with the
// components for the present R2, and the screen does not make it again on
// entry, which would only show the same warnings and lead back here.
Screen ToChangeValues(Program& program) {
  DesignRecord& r = program.record;
  if (!program.analysed_since_entry) r.F3 = r.BW;
  if (RerunsSynthesis(program.last_change_key)) {
    ComputeComponents(r);
    program.last_change_key = 0;
  }
  return Screen::ChangeValues;
}

}  // namespace

Screen SelectR2(Program& program) {
  if (!ChooseR2(program)) return ToChangeValues(program);
  ComputeComponents(program.record);
  return Screen::ShowComponents;
}

Screen SelectR2ThenPlot(Program& program) {
  if (!ChooseR2(program)) return ToChangeValues(program);
  ComputeComponents(program.record);
  return Screen::BodePlot;
}

}  // namespace morva
