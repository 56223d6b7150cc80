#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"

namespace morva {

// One step of a headless key script: press a key, or note that the screen is
// to be saved under a name when the program next asks for a key.
struct ScriptStep {
  enum class Kind { Key, Snap };
  Kind kind = Kind::Key;
  KeyCode key = key::kNone;  // Kind::Key
  std::string name;          // Kind::Snap
  int line = 0;              // where the step was written, from 1
  bool operator==(const ScriptStep&) const = default;
};

using Script = std::vector<ScriptStep>;

// Why a script was refused: the line (from 1; 0 when the file itself could
// not be read), the offending token as written, and what is wrong with it.
struct ScriptError {
  int line = 0;
  std::string token;
  std::string message;
};

struct ParsedScript {
  Script script;
  std::optional<ScriptError> error;  // set when the script was refused
};

// Reads a key script. Tokens are separated by white space and "#" starts a
// comment to the end of its line. A token is a key name (Enter Esc Tab
// Backspace Space F1..F10 Shift+F1..Shift+F10 Up Down Left Right PgUp PgDn
// Home End Ins Del), a quoted text typed character by character (a
// backslash before a quote or a backslash stands for that character; the
// text is UTF-8 and each character must exist in code page 437), or snap:NAME (NAME of letters,
// digits, "-",
// "_" and "."). Anything else refuses the whole script.
ParsedScript ParseScript(std::string_view text);

// Reads and parses a script file; a file that cannot be read is refused with
// line 0 and the path as the token.
ParsedScript LoadScript(const std::string& path);

// The one line that reports a refused script, e.g.
// "keys.txt:3: unknown token 'Entr'".
std::string DescribeScriptError(const std::string& path, const ScriptError& error);

// The key code of a key name, or none when the name is not one.
std::optional<KeyCode> KeyCodeOfName(std::string_view name);

}  // namespace morva
