#pragma once

#include "app/program.h"

// The one-line numeric input field of every data-entry screen.
namespace morva {

enum class EntryMode { NewDesign, OldDesign, StandardValue };
enum class FieldOutcome { Accepted, NoValue, Restart, MainMenu };

struct FieldParams {
  int row = 1;
  int column = 1;
  int help_topic = 0;  // topics 14 and above offer no help page
  EntryMode mode = EntryMode::NewDesign;
  EscMode esc = EscMode::EscToMainMenu;
  int blank_colour = 0;  // paints the emptied field
};

struct FieldResult {
  FieldOutcome outcome;
  float value;  // greater than 0 when Accepted, else 0
};

// The value F1 puts into a field of the given help topic; false when the
// topic has none.
bool TestValue(int help_topic, float& value);

// Runs the field until it ends: Enter with a value above 0 (Accepted), Esc
// (NoValue or MainMenu by the Esc mode), "R" in a new design (Restart). Typed
// text is written in the current colour when the field starts. The value is
// also kept as the value last handed back.
FieldResult NumberField(Program& program, const FieldParams& params);

// As NumberField, but leaves the calling screen itself on MainMenu (to the
// title screen) and Restart (to the first new-design screen); returns the
// value, 0 for NoValue.
float NumberFieldOrLeave(Program& program, const FieldParams& params);

}  // namespace morva
