/*
 * Runs a numeric field as a polling loop in which typed characters gather in a text that is read
 * into a value again after each one. NumberField only reports how the field ended.
 * NumberFieldOrLeave turns a restart or a return to the menu into a GoTo exception, so its callers
 * receive a value only when they are to carry on. AskNumber puts the prompt and the colours in
 * front of that.
 */
#include "screens/number_field.h"

#include <algorithm>
#include <string>

#include "design/number_format.h"
#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kFieldCells = 14;

// Spaces in ink equal to the paper empty the cells. Afterwards bright white is current and the
// write position is back on the first cell, ready for the next typed character.
void PaintBlank(TextScreen& screen, const FieldPlace& place, int cells) {
  screen.SetColor({Ink{place.blank_colour}, Paper{place.blank_colour}});
  for (int i = 0; i < cells; ++i) screen.PutChar(place.row, place.column + i, ' ');
  screen.SetColor({ink::kBrightWhite, Paper{place.blank_colour}});
  screen.Locate(place.row, place.column);
}

// The cells of a field: 14, fewer where the row ends before.
int FieldCells(int column) {
  // In a row of 80 columns, column 60 leaves 21 cells and is cut to 14, while column 70 leaves 11.
  // Past the end of the row the result is 0, and the field then refuses each character.
  return std::clamp(TextScreen::kColumns + 1 - column, 0, kFieldCells);
}

// What the field is called while it runs: the keys it reads besides the
// digits, Enter and Backspace.
std::string FieldName(const FieldDescription& field) {
  std::string name = "NumberField";
  if (field.test_value) name += " F1";
  if (HasHelpPage(field.help)) name += " H";
  if (field.restarts) name += " R";
  name += field.esc == EscMode::EscReturnsNothing ? " Esc:back" : " Esc:menu";
  return name;
}

// Tested after UpperKey, hence the single E for exponents. A plus sign is not taken, so typing
// 1E+5 enters 1E5.
bool IsNumberCharacter(KeyCode k) {
  return (k >= '0' && k <= '9') || k == '-' || k == '.' || k == '=' || k == 'E';
}

}  // namespace

FieldDescription TopicField(HelpTopic topic, EscMode esc) {
  return FieldDescription{topic, TestValue(topic), false, esc};
}

FieldResult NumberField(Program& program, const FieldPlace& place, const FieldDescription& field) {
  TextScreen& screen = program.video.Text();
  const Showing showing(program, FieldName(field));
  const int cells = FieldCells(place.column);
  // The text never grows past the cells, so each key costs the same however
  // much was typed before.
  std::string text;
  float value = 0;
  screen.Locate(place.row, place.column);

  for (;;) {
    const KeyCode k = UpperKey(ReadKey(program));
    // ReadKey does not wait, so an idle field keeps going round here and presents the screen on
    // each turn.
    if (k == key::kNone) continue;
    if (k == key::kBackspace) {
      // Backspace empties the whole field, not just the last character, and the value must go with
      // the text or Enter would still accept it.
      text.clear();
      value = 0;
      PaintBlank(screen, place, cells);
    } else if (k == key::kEnter) {
      // A value of 0 means there is nothing to accept: an empty field, a typed 0 and a typed -5
      // all end in the bell and a blank field.
      if (value != 0) return FieldResult{FieldOutcome::Accepted, value};
      text.clear();
      Beep(program);
      PaintBlank(screen, place, cells);
    } else if (k == 'R' && field.restarts) {
      return FieldResult{FieldOutcome::Restart, 0};
    } else if (k == key::kF1 && field.test_value) {
      // Only the value is set, not the text, so Enter accepts the test value at once, while a
      // further typed character replaces it with what the text reads as.
      value = *field.test_value;
      screen.SetColor({ink::kBrightWhite, paper::kLightCyan});
      screen.Locate(place.row, place.column);
      screen.Print(GeneralNumber(value));
    } else if (k == 'H' && HasHelpPage(field.help)) {
      ShowHelp(program, field.help);
    } else if (k == key::kEsc) {
      return FieldResult{
          field.esc == EscMode::EscReturnsNothing ? FieldOutcome::NoValue : FieldOutcome::MainMenu,
          0};
    } else if (IsNumberCharacter(k)) {
      if (static_cast<int>(text.size()) >= cells) {
        Beep(program);
        continue;
      }
      text += static_cast<char>(k);
      screen.Locate(place.row, place.column);
      screen.Print(text);
      // The whole text is read again after each character, so the value is ready whenever Enter
      // comes. Negative results become 0, which Enter refuses.
      value = ReadTypedNumber(text);
      if (value < 0) value = 0;
    }
  }
}

float NumberFieldOrLeave(Program& program, const FieldPlace& place, const FieldDescription& field) {
  const FieldResult result = NumberField(program, place, field);
  switch (result.outcome) {
    case FieldOutcome::MainMenu:
      throw GoTo{Screen::Title};
    case FieldOutcome::Restart:
      throw GoTo{Screen::NewDesignEntry};
    // Accepted and NoValue both come here; the 0 of NoValue tells the caller that nothing was
    // entered.
    default:
      return result.value;
  }
}

float AskNumber(Program& program, const AskPlace& place, std::string_view prompt,
                const FieldDescription& field) {
  PrintAt(program.video, place.row, place.prompt_column, {ink::kBlack, paper::kLightCyan}, prompt);
  // Must follow the prompt, which leaves black ink current, because the field writes typed text in
  // whatever colour it finds.
  SetColor(program.video, {ink::kBrightWhite, paper::kLightCyan});
  return NumberFieldOrLeave(program, {place.row, place.field_column, 3}, field);
}

}  // namespace morva
