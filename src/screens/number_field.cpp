#include "screens/number_field.h"

#include <string>

#include "design/number_format.h"
#include "screens/help.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kFieldCells = 14;

void PaintBlank(TextScreen& screen, int row, int column, int blank_colour) {
  screen.SetColor(blank_colour, blank_colour);
  for (int i = 0; i < kFieldCells; ++i) screen.PutChar(row, column + i, ' ');
  screen.SetColor(15, blank_colour);
  screen.Locate(row, column);
}

bool IsNumberCharacter(KeyCode k) {
  return (k >= '0' && k <= '9') || k == '-' || k == '.' || k == '=' || k == 'E';
}

}  // namespace

std::optional<float> TestValue(int help_topic) {
  switch (help_topic) {
    case 1:
      return 10000.0f;
    case 2:
      return 0.707f;
    case 3:
      return 5000000.0f;
    case 4:
      return 0.796f;
    case 5:
      return 400.0f;
    case 7:
      return 10.0f;
    case 9:
      return 500000.0f;
    case 10:
      return 100000.0f;
    case 13:
    case 16:
      return 1000.0f;
    case 14:
      return 15000.0f;
    case 15:
      return 4.7e-8f;
    default:
      return std::nullopt;
  }
}

FieldResult NumberField(Program& program, int row, int column) {
  TextScreen& screen = program.video.Text();
  const FieldSettings& p = program.field;
  std::string text;
  float value = 0;
  screen.Locate(row, column);

  auto finish = [](FieldOutcome outcome, float v) { return FieldResult{outcome, v}; };

  for (;;) {
    const KeyCode k = UpperKey(ReadKey(program));
    if (k == key::kNone) continue;
    if (k == key::kBackspace) {
      text.clear();
      value = 0;
      PaintBlank(screen, row, column, p.blank_colour);
    } else if (k == key::kEnter) {
      if (value != 0) return finish(FieldOutcome::Accepted, value);
      text.clear();
      Beep(program);
      PaintBlank(screen, row, column, p.blank_colour);
    } else if (k == 'R' && p.mode == EntryMode::NewDesign) {
      return finish(FieldOutcome::Restart, 0);
    } else if (k == key::kF1 && p.mode != EntryMode::OldDesign) {
      if (const std::optional<float> test = TestValue(p.help_topic)) value = *test;
      screen.SetColor(15, 11);
      screen.Locate(row, column);
      screen.Print(GeneralNumber(value));
    } else if (k == 'H' && p.help_topic < 14) {
      ShowHelp(program, p.help_topic);
      screen.SetColor(15, 3);
    } else if (k == key::kEsc) {
      value = 0;
      return finish(
          p.esc == EscMode::EscReturnsNothing ? FieldOutcome::NoValue : FieldOutcome::MainMenu, 0);
    } else if (IsNumberCharacter(k)) {
      text += static_cast<char>(k);
      screen.Locate(row, column);
      screen.Print(text);
      value = ReadTypedNumber(text);
      if (value < 0) value = 0;
    }
  }
}

float NumberFieldOrLeave(Program& program, int row, int column) {
  const FieldResult result = NumberField(program, row, column);
  switch (result.outcome) {
    case FieldOutcome::MainMenu:
      throw GoTo{Screen::Title};
    case FieldOutcome::Restart:
      throw GoTo{Screen::NewDesignEntry};
    default:
      return result.value;
  }
}

float AskNumber(Program& program, const FieldPrompt& prompt) {
  PrintAt(program.video, prompt.row, prompt.prompt_column, 0, 11, prompt.text);
  SetColour(program.video, 15, 11);
  program.field.help_topic = prompt.help_topic;
  return NumberFieldOrLeave(program, prompt.row, prompt.field_column);
}

}  // namespace morva
