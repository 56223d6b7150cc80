/*
 * Lists the design values, lets the user replace one by its letter, and recalculates the design
 * before drawing the page again. The table kLetters ties each key to a member of the design
 * record, so one input path serves them all. Recalculate leaves typed components alone and runs
 * the synthesis for the other letters; it can leave the screen by throwing GoTo. The last key is
 * kept in the program, and entering the screen recalculates for it once more. Esc goes to the
 * components and P to the Bode plot.
 */
#include "screens/change_values.h"

#include <array>
#include <string>
#include <string_view>

#include "design/display_units.h"
#include "design/number_format.h"
#include "design/synthesis.h"
#include "design/typed_values.h"
#include "design/warnings.h"
#include "screens/design_warning.h"
#include "screens/number_field.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

namespace words = unit_words;

// The page gives each unit a column of fixed width.
std::string Field(const Scaled& scaled, const UnitWords& units, std::size_t width) {
  return ScaledField(scaled, 5, 3, units, width);
}

std::string Plain(float value, std::string_view unit) {
  return SingleField(value, 5, 3) + std::string(unit);
}

// A letter's quantity, the prompt that asks for it, the help page of H and
// the topic whose test value F1 gives: the quantity's own, the standard
// values page for the components.
struct Letter {
  KeyCode key;
  std::string_view prompt;
  int prompt_column;
  // A pointer to member, through which the key loop reads and writes the live design record.
  float DesignRecord::*value;
  HelpTopic help;
  HelpTopic test_value_of;
};

// Keys are stored in upper case, as the key loop converts its input before the search. The order
// of the letters matters as well: RerunsSynthesis takes A to C as components and D to K as values
// that need a new synthesis.
constexpr Letter kLetters[] = {
    {'A', "Enter New R1 ", 34, &DesignRecord::R1, HelpTopic::StandardValues, HelpTopic::StandardR1},
    {'B', "Enter New C1 ", 34, &DesignRecord::C1, HelpTopic::StandardValues, HelpTopic::StandardC1},
    {'C', "Enter New R2 ", 34, &DesignRecord::R2, HelpTopic::StandardValues, HelpTopic::StandardR2},
    {'D', "Enter KA of DC Gain ", 30, &DesignRecord::KA, HelpTopic::Gain, HelpTopic::Gain},
    {'E', "Enter KV of VCO  HZ/Volt      ", 25, &DesignRecord::KV, HelpTopic::VcoGain,
     HelpTopic::VcoGain},
    {'F', "Enter KD of Detector Volt/Rad ", 22, &DesignRecord::KD, HelpTopic::DetectorGain,
     HelpTopic::DetectorGain},
    {'G', " Enter any Frequency Division ", 25, &DesignRecord::N, HelpTopic::Division,
     HelpTopic::Division},
    {'H', "Enter Reference Frequency (HZ)", 25, &DesignRecord::FR, HelpTopic::Reference,
     HelpTopic::Reference},
    {'I', "Enter New Op-Amp KO  (Ratio)  ", 25, &DesignRecord::KO, HelpTopic::OpAmpGain,
     HelpTopic::OpAmpGain},
    {'J', "Enter Damping Factor          ", 25, &DesignRecord::DF, HelpTopic::Damping,
     HelpTopic::Damping},
    {'K', "Enter 3db BW (Hz)             ", 25, &DesignRecord::F3, HelpTopic::Bandwidth,
     HelpTopic::Bandwidth},
};

}  // namespace

bool RerunsSynthesis(KeyCode letter) {
  // A range test, not a table lookup: C gives false, G gives true, and P lies beyond the range. A
  // letter added to the table must fit it.
  return letter >= 'D' && letter <= 'K';
}

namespace {

// Esc in the field keeps the old value on this screen, whatever road led
// here; R restarts nothing.
FieldDescription FieldOf(const Letter& letter) {
  return FieldDescription{letter.help, TestValue(letter.test_value_of), false,
                          EscMode::EscReturnsNothing};
}

// Gives a pointer into the constant table, valid at any time, or null for a key that names no
// quantity.
const Letter* LetterOf(KeyCode k) {
  for (const Letter& letter : kLetters) {
    if (letter.key == k) return &letter;
  }
  return nullptr;
}

// The recalculation for the last letter: a new component stands as typed;
// any other value runs the synthesis for the present R2. A warning raised
// there leads out of this screen as it does after a new design entry.
void Recalculate(Program& program, KeyCode last) {
  DesignRecord& r = program.record;
  // Cleared for a typed component too, before the early return.
  program.flags.loaded_from_file = 0;
  if (!RerunsSynthesis(last)) return;
  // F3 may be the value just typed, and W3 is derived from it, so it must be renewed before the
  // synthesis runs.
  r.W3 = AngularBandwidth(r.F3);
  const auto answer = [&program](int code) { return ShowDesignWarning(program, code); };
  // Two results leave by exception, past the caller's drawing and key loop. The components are
  // computed only after Done, so those exits skip that step.
  switch (Synthesize(r, program.flags, answer)) {
    case SynthesisResult::RestartChain:
      throw GoTo{Screen::DesignChain};
    case SynthesisResult::SelectR2ThenPlot:
      throw GoTo{Screen::SelectR2ThenPlot};
    case SynthesisResult::Done:
      break;
  }
  ComputeComponents(r);
}

void DrawPage(Program& program) {
  static constexpr ScreenText kKeys[] = {
      {16, 15, {ink::kYellow, paper::kBlack}, " Esc "},
      {16, 20, {ink::kBrightWhite, paper::kBlack}, "Previous "},
      {16, 55, {ink::kBrightWhite, paper::kBlack}, " Bode "},
      {16, 61, {ink::kYellow, paper::kBlack}, "P"},
      {16, 62, {ink::kBrightWhite, paper::kBlack}, "lot "},
  };
  static constexpr ScreenText kNote[] = {
      {21, 7, {ink::kWhite, paper::kBlue}, "Note:  Using"},
      {21, 20, {ink::kYellow, paper::kBlue}, "P"},
      {21, 21, {ink::kWhite, paper::kBlue}, "lot after altering R1,C1,R2 will provide a Bode"},
      {22,
       14,
       {ink::kWhite, paper::kBlue},
       "Plot of the new response.  Altering any other value will"},
      {23, 14, {ink::kWhite, paper::kBlue}, "recalculate R1,C1,R2 prior to running new plot."},
  };
  Video& video = program.video;
  const DesignRecord& r = program.record;
  PrintAt(video, 6, 23, {ink::kLightGreen, paper::kBlack}, " Enter Parameter you want changed ");
  // The texts are built from the record on each call, so the page shows new values only when drawn
  // after the recalculation.
  const struct {
    int row;
    int column;
    int colour;
    const char* label;
    std::string value;
  } lines[] = {
      {8, 15, ega::kBlue, "(A) R1 ",
       Field(ScaleResistance(r.R1, false), words::kComponentResistance, 8)},
      {9, 15, ega::kBlue, "(B) C1 ", Field(ScaleCapacitance(r.C1), words::kCapacitance, 8)},
      {10, 15, ega::kBlue, "(C) R2 ",
       Field(ScaleResistance(r.R2, false), words::kComponentResistance, 8)},
      {11, 15, ega::kBrightWhite, "(D) KA ", Field(ScaleRatio(r.KA), words::kRatio, 5)},
      {12, 15, ega::kBrightWhite, "(E) KV ", Field(ScaleKV(r.KV), words::kKV, 8)},
      {8, 43, ega::kBrightWhite, "(F) KD ", Plain(r.KD, PaddedWord(words::kVoltsPerRadian, 9))},
      {9, 43, ega::kBrightWhite, "(G) N ", Field(ScaleRatio(r.N), words::kRatio, 4)},
      {10, 43, ega::kBrightWhite, "(H) FR ", Field(ScaleFrequency(r.FR), words::kFrequency, 7)},
      {11, 43, ega::kBrightWhite, "(I) KO ", Field(ScaleRatio(r.KO), words::kRatio, 5)},
      {12, 43, ega::kBrightWhite, "(J) DF ", Plain(r.DF, "   ")},
      {13, 43, ega::kBrightWhite, "(K) BW ", Field(ScaleFrequency(r.F3), words::kFrequency, 7)},
  };
  // The quantity's name starts at index 4 of a label, after "(I) ". The test reads index 5 too, so
  // a label needs at least six characters, as "(G) N " has.
  for (const auto& line : lines) {
    // A passive loop has no op-amp: no KO line.
    if (line.label[4] == 'K' && line.label[5] == 'O' && r.loop_type != kActiveLoop) continue;
    PrintAt(video, line.row, line.column, {ink::kBlack, paper::kLightCyan}, line.label);
    // Values start 10 columns after their label, clear of the longest label of 7 characters.
    PrintAt(video, line.row, line.column + 10, {Ink{line.colour}, paper::kLightCyan}, line.value);
  }
  PrintTexts(video, kKeys);
  PrintTexts(video, kNote);
}

}  // namespace

Screen ChangeValues(Program& program) {
  Video& video = program.video;
  DesignRecord& r = program.record;
  program.flags.loaded_from_file = 0;
  NoteAnswer(program.flags, kAnswerEnter);
  TextScreen& t = video.Text();
  video.SetTextMode();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  FrameBox(t, {11, 40, 8, 60}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);
  // Comes before the first drawing, so the page opens with the recalculated components. If the
  // last key was no letter from D to K, the values stand as they are.
  Recalculate(program, program.last_change_key);
  DrawPage(program);

  for (;;) {
    // Wipes the old prompt and typed number by printing blue on blue. The 35 cells from column 20
    // reach column 54, where the longest prompts end.
    const std::string blanks(35, ' ');
    PrintAt(video, 18, 20, {ink::kBlue, paper::kBlue}, blanks);
    PrintAt(video, 20, 20, {ink::kBlue, paper::kBlue}, blanks);
    KeyCode k = key::kNone;
    while (k == key::kNone) k = UpperKey(ReadKey(program));
    // Stores Esc and P too, not just letters, so leaving by them gives the next entry nothing to
    // synthesize. If a warning leads out during a recalculation, the letter itself remains stored.
    program.last_change_key = k;
    if (const Letter* letter = LetterOf(k)) {
      // Saved in the record's own unit, so it can be put back without conversion.
      const float old = r.*letter->value;
      PrintAt(video, 18, letter->prompt_column, {ink::kLightCyan, paper::kBlue}, letter->prompt);
      SetColor(video, {ink::kBrightWhite, paper::kBlue});
      const float typed = NumberFieldOrLeave(program, {20, 36, 1}, FieldOf(*letter));
      float& value = r.*letter->value;
      // KV is asked for in HZ/Volt and converted for the record; the other values are stored as
      // typed. A zero means no new value and restores the old one.
      value = letter->key == 'E' ? KVFromTyped(typed) : typed;
      if (value == 0) value = old;
      // Runs also when the old value was kept. It must precede DrawPage, since a letter from D to
      // K may change R1, C1 and R2.
      Recalculate(program, k);
      DrawPage(program);
    } else if (k == key::kEsc) {
      // Esc sets BW to the 3 dB bandwidth F3 before the components are shown; P leaves BW as it
      // stands.
      r.BW = r.F3;
      return Screen::ShowComponents;
    } else if (k == 'P') {
      return Screen::BodePlot;
    }
  }
}

}  // namespace morva
