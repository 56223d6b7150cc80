/*
 * Shows R1, C1 and R2 from the design record and turns one key into the next screen. Both roads to
 * the Bode plot run AnalyzeComponents on the record first: Enter with the parts as they stand, S
 * with the parts the user types. R leaves without an analysis.
 */
#include "screens/show_components.h"

#include "design/analysis.h"
#include "design/display_units.h"
#include "screens/help.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

std::string ResistanceText(float ohms) {
  return ScaledField(ScaleResistance(ohms, false), 5, 3, unit_words::kComponentResistance);
}

std::string CapacitanceText(float farads) {
  return ScaledField(ScaleCapacitance(farads), 5, 3, unit_words::kComponentCapacitance);
}

// R1, C1 and R2 as the user's standard parts, then the analysis. Esc in any
// of the three fields gives up the entry: R1, C1 and R2 stay as they were and
// the result is false.
bool EnterStandardValues(Program& program) {
  Video& video = program.video;
  DesignRecord& r = program.record;
  // Blanks the two key hints (columns 34 to 58 of rows 12 and 14) and columns 20 to 57 of row 13,
  // so that the prompts on rows 13 to 15 do not mix with old text.
  PrintAt(video, 12, 34, {ink::kCyan, paper::kLightCyan}, std::string(25, ' '));
  PrintAt(video, 14, 34, {ink::kCyan, paper::kLightCyan}, std::string(25, ' '));
  PrintAt(video, 13, 20, {ink::kCyan, paper::kLightCyan}, std::string(38, ' '));
  const auto ask = [&program](int row, HelpTopic topic, std::string_view prompt) {
    return AskNumber(program, {row, 20, 54}, prompt, TopicField(topic, EscMode::EscReturnsNothing));
  };
  // A zero answer stands for Esc, so each one is tested before the next question and no zero gets
  // into the record.
  const float r1 = ask(13, HelpTopic::StandardR1, "Enter Standard R1 Value (Ohms)");
  if (r1 == 0) return false;
  const float c1 = ask(14, HelpTopic::StandardC1, "Enter Standard C1 Value (Farads)");
  if (c1 == 0) return false;
  const float r2 = ask(15, HelpTopic::StandardR2, "Enter Standard R2 Value (Ohms)");
  if (r2 == 0) return false;
  // Stored only when all three answers are in: giving up at R2 must not leave a new R1 and C1
  // beside the old R2. The analysis follows, as it reads the record.
  r.R1 = r1;
  r.C1 = c1;
  r.R2 = r2;
  AnalyzeComponents(r);
  return true;
}

// Redraws the whole page from the record, clearing it first, so it serves both for the first
// showing and for repairing the page after an abandoned entry.
void DrawComponents(Program& program) {
  static constexpr ScreenText kKeys[] = {
      {12, 34, {ink::kYellow, paper::kLightCyan}, "R"},
      {12, 35, {ink::kBlack, paper::kLightCyan}, "eSelect R2      "},
      {14, 34, {ink::kYellow, paper::kLightCyan}, "S"},
      {14, 35, {ink::kBlack, paper::kLightCyan}, "tandard Values  "},
      {18, 53, {ink::kYellow, paper::kBlack}, " H"},
      {18, 55, {ink::kLightGreen, paper::kBlack}, "ELP Screen "},
      {18, 15, {ink::kYellow, paper::kBlack}, " CR "},
      {18, 19, {ink::kLightGreen, paper::kBlack}, "to use Calculated "},
  };
  Video& video = program.video;
  const DesignRecord& r = program.record;
  TextScreen& t = video.Text();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  FrameBox(t, {11, 40, 12, 56}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  PrintAt(video, 6, 20, {ink::kBlack, paper::kLightCyan}, "R1 =");
  PrintAt(video, 6, 25, {ink::kBrightWhite, paper::kLightCyan}, ResistanceText(r.R1));
  PrintAt(video, 7, 20, {ink::kBlack, paper::kLightCyan}, "C1 =");
  PrintAt(video, 7, 25, {ink::kBrightWhite, paper::kLightCyan}, CapacitanceText(r.C1));
  PrintAt(video, 8, 20, {ink::kBlack, paper::kLightCyan}, "R2 =");
  PrintAt(video, 8, 25, {ink::kBrightWhite, paper::kLightCyan}, ResistanceText(r.R2));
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
        if (EnterStandardValues(program)) return Screen::BodePlot;
        // The entry was given up: its prompts and blanked hints are still on the page, while the
        // record holds the old parts, so the page is drawn again from it.
        DrawComponents(program);
        break;
      case key::kEnter:
        AnalyzeComponents(program.record);
        return Screen::BodePlot;
      case 'H':
        // The loop goes on without a redraw, so it relies on ShowHelp to put the page back.
        ShowHelp(program, HelpTopic::StandardValues);
        break;
      default:
        break;
    }
  }
}

}  // namespace morva
