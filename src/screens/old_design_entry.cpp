/*
 * Takes the values of a loop that already exists into the design record, analyses it and goes on
 * to the Bode plot. The loop type comes first because it decides whether KO is asked further down.
 * Fields store their values one by one, and Esc in one of them leaves by an exception, so the
 * analysis runs only after the last field has been accepted.
 */
#include "screens/old_design_entry.h"

#include "design/analysis.h"
#include "design/typed_values.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"
#include "screens/select_detector.h"
#include "screens/small_menus.h"

namespace morva {

namespace {

// Each prompt at column 15. H shows the page of the same quantity in a new
// design, and the standard values page for the components; F1 and R do
// nothing, Esc goes to the title.
float Ask(Program& program, int row, int field_column, HelpTopic topic, std::string_view text) {
  return AskNumber(program, {row, 15, field_column}, text, FieldDescription{topic, std::nullopt});
}

}  // namespace

Screen OldDesignEntry(Program& program) {
  // Leaving the loop type menu ends the screen before the box is drawn or a field is asked.
  if (!AskLoopType(program)) return Screen::Title;
  Video& video = program.video;
  DesignRecord& r = program.record;
  // The frame lies on rows 12 - 6 - 1 = 5 and 12 + 6 + 1 = 19, and the two captions are written
  // over it afterwards.
  FrameBox(video, {12, 40, 12, 60}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  PrintAt(video, 5, 25, {ink::kYellow, paper::kBlack}, " Enter Values for Old Design ");
  PrintAt(video, 19, 32, {ink::kYellow, paper::kBlack}, " ESC  Main Menu ");

  r.R1 = Ask(program, 7, 38, HelpTopic::StandardValues, "Enter R1 (Ohms)");
  r.C1 = Ask(program, 8, 38, HelpTopic::StandardValues, "Enter C1 (Farads)");
  r.R2 = Ask(program, 9, 38, HelpTopic::StandardValues, "Enter R2 (Ohms)");
  r.KV = KVFromTyped(
      Ask(program, 10, 56, HelpTopic::VcoGain, "Enter VCO Tuning Sensitivity (KV) HZ/V "));
  r.KD = Ask(program, 11, 56, HelpTopic::DetectorGain, "Enter Phase Det Sensitivity  (KD) V/Rad");

  // The pop-up may draw over the box and the answers so far, so the page is put back before KA is
  // asked. Colours are not part of the copy, but each field sets its own.
  SaveScreen(program);
  SelectDetector(program);
  RestoreScreen(program);

  r.KA = Ask(program, 12, 56, HelpTopic::Gain, "Enter Post Detector Gain     (KA) Ratio");
  if (r.loop_type == kActiveLoop) {
    r.KO = Ask(program, 13, 56, HelpTopic::OpAmpGain, "Open Loop Op-Amp Gain        (KO)      ");
  }
  r.N = Ask(program, 14, 56, HelpTopic::Division, "Enter Frequency Divsion      (N)       ");
  r.FR = Ask(program, 15, 56, HelpTopic::Reference, "Enter Reference Frequency    (FR) HZ   ");

  AnalyzeComponents(r);
  // Taken after the analysis, since F3 has to belong to the values just typed. BW is not asked on
  // this screen.
  r.BW = r.F3;
  return Screen::BodePlot;
}

}  // namespace morva
