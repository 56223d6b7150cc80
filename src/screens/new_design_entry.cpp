/*
 * Fills the design record for a new loop, one typed field at a time, and then hands over to the
 * design chain. Each answer goes into the record as soon as its field ends, so an entry left
 * halfway, by an exception out of the field, keeps the earlier answers. The detector pop-up runs
 * between KD and KA over a saved copy of the page. The loop type is not asked here but read from
 * the record, to decide whether KO is asked.
 */
#include "screens/new_design_entry.h"

#include "design/typed_values.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"
#include "screens/select_detector.h"

namespace morva {

namespace {

// Each prompt at column 12, its field at column 60. F1 gives the quantity's
// test value, R starts the entry again, Esc goes to the title.
float Ask(Program& program, int row, HelpTopic topic, std::string_view text) {
  FieldDescription field = TopicField(topic);
  field.restarts = true;
  return AskNumber(program, {row, 12, 60}, text, field);
}

}  // namespace

Screen NewDesignEntry(Program& program) {
  static constexpr ScreenText kTexts[] = {
      {6, 27, {ink::kYellow, paper::kBlack}, " INPUT DESIGN PARAMETERS "},
      {18, 9, {ink::kYellow, paper::kBlack}, " R"},
      {18, 11, {ink::kLightGreen, paper::kBlack}, "estart Data Entry "},
      {18, 35, {ink::kYellow, paper::kBlack}, " F1 "},
      {18, 39, {ink::kLightBlue, paper::kBlack}, "Test Values"},
      {18, 58, {ink::kYellow, paper::kBlack}, " H"},
      {18, 60, {ink::kLightGreen, paper::kBlack}, "ELP Screen "},
  };
  Video& video = program.video;
  DesignRecord& r = program.record;
  TextScreen& t = video.Text();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  // The frame runs on rows 12 - 5 - 1 = 6 and 12 + 5 + 1 = 18, where the texts of the table stand,
  // so the box must be drawn before them.
  FrameBox(t, {12, 40, 10, 66}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  // Cleared before the first field, so that it also holds when the entry is left early.
  program.analysed_since_entry = false;
  PrintTexts(video, kTexts);

  r.BW = Ask(program, 8, HelpTopic::Bandwidth, "Enter 3dB BandWidth Desired    (BW) HZ    ");
  r.W3 = AngularBandwidth(r.BW);
  r.DF = Ask(program, 9, HelpTopic::Damping, "Enter Desired Dampening Factor (DF)        ");
  r.KV = KVFromTyped(
      Ask(program, 10, HelpTopic::VcoGain, "Enter VCO Tuning Sensitivity   (KV) HZ/V  "));
  r.KD = Ask(program, 11, HelpTopic::DetectorGain, "Enter Phase Det Sensitivity    (KD) V/Rad ");

  SaveScreen(program);
  SelectDetector(program);
  RestoreScreen(program);

  r.KA = Ask(program, 12, HelpTopic::Gain, "Enter Optional Gain            (KA) Ratio ");
  // In any other loop type row 13 stays blank and KO keeps the value it had.
  if (r.loop_type == kActiveLoop) {
    r.KO = Ask(program, 13, HelpTopic::OpAmpGain, "Enter OP Amp Open Loop Gain    (KO) Ratio ");
  }
  r.N = Ask(program, 14, HelpTopic::Division, "Enter Frequency Division        (N)       ");
  r.FR = Ask(program, 15, HelpTopic::Reference, "Enter Reference Frequency      (FR) HZ    ");
  return Screen::DesignChain;
}

}  // namespace morva
