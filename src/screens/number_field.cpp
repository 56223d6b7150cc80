#include "screens/number_field.h"

#include <string>

#include "app/screen.h"
#include "design/number_format.h"
#include "screens/help.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kFieldCells = 14;

void PaintBlank(TextScreen& screen, const FieldParams& p) {
  screen.SetColor(p.blank_colour, p.blank_colour);
  for (int i = 0; i < kFieldCells; ++i) screen.PutChar(p.row, p.column + i, ' ');
  screen.SetColor(15, p.blank_colour);
  screen.Locate(p.row, p.column);
}

bool IsNumberCharacter(KeyCode k) {
  return (k >= '0' && k <= '9') || k == '-' || k == '.' || k == '=' || k == 'E';
}

}  // namespace

bool TestValue(int help_topic, float& value) {
  switch (help_topic) {
    case 1:
      value = 10000;
      return true;
    case 2:
      value = 0.707f;
      return true;
    case 3:
      value = 5000000;
      return true;
    case 4:
      value = 0.796f;
      return true;
    case 5:
      value = 400;
      return true;
    case 7:
      value = 10;
      return true;
    case 9:
      value = 500000;
      return true;
    case 10:
      value = 100000;
      return true;
    case 13:
      value = 1000;
      return true;
    case 14:
      value = 15000;
      return true;
    case 15:
      value = 4.7e-8f;
      return true;
    case 16:
      value = 1000;
      return true;
    default:
      return false;
  }
}

FieldResult NumberField(Program& program, const FieldParams& p) {
  TextScreen& screen = program.video.Text();
  std::string text;
  float value = 0;
  screen.Locate(p.row, p.column);

  auto finish = [&](FieldOutcome outcome, float v) {
    program.last_field_value = v;
    return FieldResult{outcome, v};
  };

  for (;;) {
    const KeyCode k = UpperKey(ReadKey(program));
    if (k == key::kNone) continue;
    if (k == key::kBackspace) {
      text.clear();
      value = 0;
      PaintBlank(screen, p);
    } else if (k == key::kEnter) {
      if (value != 0) return finish(FieldOutcome::Accepted, value);
      text.clear();
      Beep(program);
      PaintBlank(screen, p);
    } else if (k == 'R' && p.mode == EntryMode::NewDesign) {
      return finish(FieldOutcome::Restart, 0);
    } else if (k == key::kF1 && p.mode != EntryMode::OldDesign) {
      TestValue(p.help_topic, value);
      screen.SetColor(15, 11);
      screen.Locate(p.row, p.column);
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
      screen.Locate(p.row, p.column);
      screen.Print(text);
      value = ReadTypedNumber(text);
      if (value < 0) value = 0;
    }
  }
}

float NumberFieldOrLeave(Program& program, const FieldParams& params) {
  const FieldResult result = NumberField(program, params);
  switch (result.outcome) {
    case FieldOutcome::MainMenu:
      throw GoTo{Screen::Title};
    case FieldOutcome::Restart:
      throw GoTo{Screen::NewDesignEntry};
    default:
      return result.value;
  }
}

}  // namespace morva
