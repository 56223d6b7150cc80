#pragma once

#include <optional>
#include <string_view>

#include "program/program.h"

// The one-line numeric input field of every data-entry screen. Its help
// topic, entry mode, Esc mode and blank colour are the FieldSettings kept in
// the program: a screen sets what it needs before the field runs.
namespace morva {

enum class FieldOutcome { Accepted, NoValue, Restart, MainMenu };

struct FieldResult {
  FieldOutcome outcome;
  float value;  // greater than 0 when Accepted, else 0
};

// The value F1 puts into a field of the given help topic; none when the
// topic has none.
[[nodiscard]] std::optional<float> TestValue(int help_topic);

// Runs the field at (row, column) until it ends: Enter with a value above 0
// (Accepted), Esc (NoValue or MainMenu by the Esc mode), "R" in a new design
// (Restart). Typed text is written in the current colour when the field
// starts.
[[nodiscard]] FieldResult NumberField(Program& program, int row, int column);

// As NumberField, but leaves the calling screen itself on MainMenu (to the
// title screen) and Restart (to the first new-design screen); returns the
// value, 0 for NoValue.
[[nodiscard]] float NumberFieldOrLeave(Program& program, int row, int column);

// A prompt of a data-entry screen and the field that answers it.
struct FieldPrompt {
  int row;
  int prompt_column;
  int field_column;
  int help_topic;
  std::string_view text;
};

// Writes the prompt in black on cyan, sets the field's help topic and reads
// the field in bright white on cyan, leaving the screen as
// NumberFieldOrLeave does.
[[nodiscard]] float AskNumber(Program& program, const FieldPrompt& prompt);

}  // namespace morva
