#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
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

// The steps of a script, kept small: a script of millions of keys costs two
// bytes a key, four bytes a line of the script and the names of its
// snapshots. Steps are handed out by value.
class Script {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ScriptStep;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ScriptStep;
    Iterator() = default;
    Iterator(const Script* script, std::size_t at) : script_(script), at_(at) {}
    ScriptStep operator*() const { return (*script_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const Script* script_ = nullptr;
    std::size_t at_ = 0;
  };

  Script() = default;
  Script(std::initializer_list<ScriptStep> steps);

  // Adds a step. Its line is never before the line of the step before (an
  // earlier one counts as that line); a key code takes 16 bits.
  void push_back(const ScriptStep& step);
  // Gives back the room the steps do not need, once a script is read in
  // full.
  void shrink_to_fit();

  [[nodiscard]] std::size_t size() const { return codes_.size(); }
  [[nodiscard]] bool empty() const { return codes_.empty(); }
  [[nodiscard]] bool IsSnap(std::size_t i) const { return codes_[i] == kSnapCode; }
  [[nodiscard]] KeyCode KeyAt(std::size_t i) const { return IsSnap(i) ? key::kNone : codes_[i]; }
  [[nodiscard]] const std::string& SnapName(std::size_t i) const;
  [[nodiscard]] int LineOf(std::size_t i) const;
  [[nodiscard]] ScriptStep operator[](std::size_t i) const;

  [[nodiscard]] Iterator begin() const { return Iterator(this, 0); }
  [[nodiscard]] Iterator end() const { return Iterator(this, size()); }

  // The bytes the steps hold on the heap.
  [[nodiscard]] std::size_t HeapBytes() const;

  bool operator==(const Script& other) const;

 private:
  static constexpr std::uint16_t kSnapCode = 0xFFFF;

  std::vector<std::uint16_t> codes_;        // each step's key, or kSnapCode
  std::vector<std::uint32_t> line_starts_;  // [L - 1]: the first step on line L or after
  std::vector<std::uint32_t> snap_steps_;   // the steps that are snapshots, in order
  std::vector<std::string> snap_names_;     // and their names
};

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

// Reads and parses a script file; a file that cannot be read, or that
// needs more memory than there is, is refused with line 0 and the path as
// the token.
ParsedScript LoadScript(const std::string& path);

// The one line that reports a refused script, e.g.
// "keys.txt:3: unknown token 'Entr'".
std::string DescribeScriptError(const std::string& path, const ScriptError& error);

// The key code of a key name, or none when the name is not one.
std::optional<KeyCode> KeyCodeOfName(std::string_view name);

// The name a script gives a key (the names KeyCodeOfName takes: Enter, Esc,
// ..., F1..F10, Shift+F1..Shift+F10), or none for a key that a script types
// as a character.
std::optional<std::string> KeyNameOf(KeyCode code);

}  // namespace morva
