#pragma once

#include <optional>
#include <string_view>

#include "program/program.h"
#include "screens/help.h"

// The one-line numeric input field of every data-entry screen. A field is
// told what it is each time it runs: the help page of H, the test value of
// F1, whether R starts the new design again and what Esc does. Nothing of it
// is kept between fields.
namespace morva {

// What Esc in a field does: back to the title screen, or an end without a
// value that leaves the old value as it was.
enum class EscMode { EscToMainMenu, EscReturnsNothing };

struct FieldDescription {
  HelpTopic help;                   // H shows its page, when it has one
  std::optional<float> test_value;  // what F1 puts in; none: F1 does nothing
  bool restarts = false;            // R starts new design entry again
  EscMode esc = EscMode::EscToMainMenu;
};

// A field that asks for the topic's quantity, F1 giving the topic's test
// value.
[[nodiscard]] FieldDescription TopicField(HelpTopic topic, EscMode esc = EscMode::EscToMainMenu);

enum class FieldOutcome { Accepted, NoValue, Restart, MainMenu };

struct FieldResult {
  FieldOutcome outcome;
  float value;  // greater than 0 when Accepted, else 0
};

// Where a field stands: its first cell, and the colour it is emptied to.
struct FieldPlace {
  int row;
  int column;
  int blank_colour;
};

// Runs the field until it ends: Enter with a value above 0 (Accepted), Esc
// (NoValue or MainMenu by the Esc mode), R where it restarts (Restart).
// Typed text is written in the current colour when the field starts; the
// field takes no more characters than its cells hold, with the bell for each
// one refused.
[[nodiscard]] FieldResult NumberField(Program& program, const FieldPlace& place,
                                      const FieldDescription& field);

// As NumberField, but leaves the calling screen itself on MainMenu (to the
// title screen) and Restart (to the first new-design screen); returns the
// value, 0 for NoValue.
[[nodiscard]] float NumberFieldOrLeave(Program& program, const FieldPlace& place,
                                       const FieldDescription& field);

// Where a data-entry screen asks: the prompt at (row, prompt_column), the
// field at (row, field_column) on the cyan of the screen's box.
struct AskPlace {
  int row;
  int prompt_column;
  int field_column;
};

// Writes the prompt in black on cyan and reads the field in bright white on
// cyan, leaving the screen as NumberFieldOrLeave does.
[[nodiscard]] float AskNumber(Program& program, const AskPlace& place, std::string_view prompt,
                              const FieldDescription& field);

}  // namespace morva
