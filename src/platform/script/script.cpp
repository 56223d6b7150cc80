#include "platform/script/script.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/control_bytes.h"
#include "platform/cp437_utf8.h"
#include "platform/system_calls.h"

namespace morva {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// There is no '/' here, so a snapshot name cannot lead into another folder; Word refuses "." and
// ".." for the same reason.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

constexpr std::string_view kSnapPrefix = "snap:";

// The longest snapshot name: its files, NAME.png and the others, must fit
// the 255 bytes a folder gives a name.
constexpr std::size_t kMostSnapNameBytes = 251;

// The bytes read from a script file at a time.
constexpr std::size_t kReadPieceBytes = 65536;

// The bytes of a refused token kept to show it: more than the error line
// shows of any token, so that a longer one is always shown cut.
constexpr std::size_t kKeptTokenBytes = 4 * (kShownWordColumns + 4);

// A step's place and a line's first step are kept in 32 bits, a step's line
// in an int.
constexpr std::size_t kMostSteps = UINT32_MAX - 1;
constexpr std::size_t kMostLines = INT_MAX;

constexpr std::string_view kTooLong = "the script has more steps or lines than can be kept";

// Whether a bare token that begins so may still become a key name or a
// snapshot: the names that begin with it, or snap: and name characters.
// Only the last character is new since the last call.
bool CouldBecomeAStep(std::string_view word) {
  if (word.size() > kSnapPrefix.size() && word.starts_with(kSnapPrefix)) {
    return IsNameChar(word.back());
  }
  if (kSnapPrefix.starts_with(word)) return true;
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    // A key is a character code or a scan code times 256.
    for (KeyCode code = 1; code < 0x10000; code += code < 256 ? 1 : 256) {
      if (std::optional<std::string> name = KeyNameOf(code)) all.push_back(*name);
    }
    return all;
  }();
  return std::any_of(names.begin(), names.end(),
                     [word](const std::string& name) { return name.starts_with(word); });
}

// The bytes of the UTF-8 character a byte starts: 0 for a byte that starts
// none (the checks of the character itself come when it is whole).
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 0;
}

// Reads a key script as its bytes come, in pieces of any size, checking
// each token while it is read: a token that can no longer become a step
// refuses the script at the byte that spoils it, so that a file of any
// length (a device that never ends) costs no more than its valid part and
// the refused token's first bytes.
class ScriptReader {
 public:
  // Reads the next bytes; false once the script is refused, when nothing
  // more need be read.
  bool Read(std::string_view bytes) {
    for (const char c : bytes) {
      if (error_) return false;
      Take(c);
    }
    return !error_;
  }

  // The end of the script: a token it cuts short is ended there.
  ParsedScript Finish() {
    if (!error_) End();
    ParsedScript result;
    result.error = std::move(error_);
    if (!result.error) {
      script_.shrink_to_fit();
      result.script = std::move(script_);
    }
    return result;
  }

 private:
  enum class State { Between, Comment, Word, Quoted, Escape, AfterQuote, Refusing };
  // What ends a refused token, and so the bytes it shows.
  enum class Refusal { Word, LongSnapName, StuckToQuote, InQuote };

  void Take(char c) {
    switch (state_) {
      case State::Between:
        return Between(c);
      case State::Comment:
        if (c == '\n') Between(c);
        return;
      case State::Word:
        return InWord(c);
      case State::Quoted:
        return InQuote(c);
      case State::Escape:
        return AfterBackslash(c);
      case State::AfterQuote:
        if (IsBlank(c) || c == '#') return Between(c);
        Keep(c);
        return Refuse(Refusal::StuckToQuote);
      case State::Refusing:
        return InRefusedToken(c);
    }
  }

  void End() {
    switch (state_) {
      case State::Word:
        return EndWord();
      case State::Quoted: {
        std::string_view token = shown_;
        if (token.ends_with('\r')) token.remove_suffix(1);
        return Fail(std::string(token), "unterminated quote");
      }
      case State::Escape:
        return Fail(shown_, "only \\\" and \\\\ may follow a backslash");
      case State::Refusing:
        return EndRefusal();
      default:
        return;
    }
  }

  void Between(char c) {
    state_ = State::Between;
    if (c == '\n') {
      if (++line_ > kMostLines) Fail("", std::string(kTooLong), 0);
    } else if (c == '#') {
      state_ = State::Comment;
    } else if (!IsBlank(c)) {
      shown_.clear();
      Keep(c);
      if (c == '"') {
        state_ = State::Quoted;
        pending_.clear();
      } else {
        state_ = State::Word;
        word_.clear();
        InWord(c);
      }
    }
  }

  // A bare token runs to the next blank or comment.
  void InWord(char c) {
    if (IsBlank(c) || c == '#') {
      EndWord();
      if (!error_) Between(c);
      return;
    }
    if (!word_.empty()) Keep(c);
    word_ += c;
    if (!CouldBecomeAStep(word_)) {
      Refuse(Refusal::Word);
    } else if (word_.size() > kSnapPrefix.size() + kMostSnapNameBytes &&
               word_.starts_with(kSnapPrefix)) {
      Refuse(Refusal::LongSnapName);
    }
  }

  void EndWord() {
    if (std::optional<KeyCode> code = KeyCodeOfName(word_)) {
      Push(ScriptStep{ScriptStep::Kind::Key, *code, {}, static_cast<int>(line_)});
      return;
    }
    if (word_.starts_with(kSnapPrefix)) {
      const std::string_view name = std::string_view(word_).substr(kSnapPrefix.size());
      if (!name.empty() && name != "." && name != "..") {
        Push(ScriptStep{ScriptStep::Kind::Snap, key::kNone, std::string(name),
                        static_cast<int>(line_)});
        return;
      }
    }
    shown_ = word_;
    state_ = State::Refusing;
    refusal_ = Refusal::Word;
    EndRefusal();
  }

  // A quoted text ends on its own line; a quote left open there is
  // refused. Each character is typed as soon as it is whole.
  void InQuote(char c) {
    if (c == '\n') {
      std::string_view token = shown_;
      if (token.ends_with('\r')) token.remove_suffix(1);
      return Fail(std::string(token), "unterminated quote");
    }
    if (pending_ == "\r") {
      // A carriage return stands for itself only when no line end follows.
      TypePending();
      if (state_ == State::Refusing) return InRefusedToken(c);
    }
    Keep(c);
    const auto byte = static_cast<unsigned char>(c);
    if (pending_.empty() && c == '\r') {
      pending_ = c;
      return;
    }
    if (!pending_.empty() && (byte & 0xC0) != 0x80) {
      // A character cut short by the next one.
      Refuse(Refusal::InQuote);
      if (c == '"') EndRefusal();
      return;
    }
    if (pending_.empty()) {
      if (c == '"') {
        state_ = State::AfterQuote;
        return;
      }
      if (c == '\\') {
        state_ = State::Escape;
        return;
      }
      if (Utf8Length(byte) == 0) return Refuse(Refusal::InQuote);
    }
    pending_ += c;
    if (pending_.size() == Utf8Length(static_cast<unsigned char>(pending_[0]))) TypePending();
  }

  void AfterBackslash(char c) {
    if (c != '\n') Keep(c);
    if (c != '"' && c != '\\') return Fail(shown_, "only \\\" and \\\\ may follow a backslash");
    state_ = State::Quoted;
    pending_ = c;
    TypePending();
  }

  void TypePending() {
    const std::optional<std::string> typed = Utf8ToCp437(pending_, false);
    pending_.clear();
    if (!typed) return Refuse(Refusal::InQuote);
    for (const char key : *typed) {
      Push(ScriptStep{
          ScriptStep::Kind::Key, static_cast<unsigned char>(key), {}, static_cast<int>(line_)});
    }
  }

  // A refused token is read on only as far as the error line shows it.
  void Refuse(Refusal why) {
    state_ = State::Refusing;
    refusal_ = why;
    if (shown_.size() >= kKeptTokenBytes) EndRefusal();
  }

  void InRefusedToken(char c) {
    bool ends = false;
    switch (refusal_) {
      case Refusal::Word:
      case Refusal::LongSnapName:
        ends = IsBlank(c) || c == '#';
        break;
      case Refusal::StuckToQuote:
        ends = IsBlank(c);
        break;
      case Refusal::InQuote:
        // The line end is no part of the quote; a quote ends it.
        if (c == '\n' && shown_.ends_with('\r')) shown_.pop_back();
        ends = c == '\n';
        break;
    }
    if (ends) return EndRefusal();
    Keep(c);
    if (shown_.size() >= kKeptTokenBytes || (refusal_ == Refusal::InQuote && c == '"')) {
      EndRefusal();
    }
  }

  void EndRefusal() {
    std::string message;
    switch (refusal_) {
      case Refusal::Word:
        if (shown_.starts_with(kSnapPrefix)) {
          message = "snapshot name must be letters, digits, '-', '_' or '.'";
        } else if (shown_.find('"') != std::string::npos) {
          message = "quoted text must stand apart from other tokens";
        } else {
          message = "unknown token";
        }
        break;
      case Refusal::LongSnapName:
        message =
            "snapshot name is longer than " + std::to_string(kMostSnapNameBytes) + " characters";
        break;
      case Refusal::StuckToQuote:
        message = "quoted text must stand apart from other tokens";
        break;
      case Refusal::InQuote:
        message = "text holds a character that has no key in code page 437";
        break;
    }
    Fail(shown_, std::move(message));
  }

  // The token as written, as far as it is kept.
  void Keep(char c) {
    if (shown_.size() < kKeptTokenBytes) shown_ += c;
  }

  void Push(const ScriptStep& step) {
    if (script_.size() >= kMostSteps) return Fail("", std::string(kTooLong), 0);
    script_.push_back(step);
  }

  void Fail(std::string token, std::string message, std::optional<int> line = std::nullopt) {
    if (!error_)
      error_ =
          ScriptError{line ? *line : static_cast<int>(line_), std::move(token), std::move(message)};
  }

  Script script_;
  std::optional<ScriptError> error_;
  State state_ = State::Between;
  Refusal refusal_ = Refusal::Word;
  std::size_t line_ = 1;
  std::string word_;     // the bare token being read, while it may become a step
  std::string shown_;    // the token being read as written, its first bytes
  std::string pending_;  // the bytes of a quoted character not yet whole
};

}  // namespace

Script::Script(std::initializer_list<ScriptStep> steps) {
  for (const ScriptStep& step : steps) push_back(step);
}

void Script::push_back(const ScriptStep& step) {
  const auto at = static_cast<std::uint32_t>(codes_.size());
  // Every line up to the step's own starts at or before it.
  while (line_starts_.size() < static_cast<std::size_t>(std::max(step.line, 1))) {
    line_starts_.push_back(at);
  }
  if (step.kind == ScriptStep::Kind::Snap) {
    snap_steps_.push_back(at);
    snap_names_.push_back(step.name);
    codes_.push_back(kSnapCode);
  } else {
    // kSnapCode itself is refused as a key, since it would read back as a snapshot without a name.
    if (step.key < 0 || step.key >= kSnapCode) throw std::out_of_range("key code beyond 16 bits");
    codes_.push_back(static_cast<std::uint16_t>(step.key));
  }
}

void Script::shrink_to_fit() {
  codes_.shrink_to_fit();
  line_starts_.shrink_to_fit();
  snap_steps_.shrink_to_fit();
  snap_names_.shrink_to_fit();
}

// Step i must be a snapshot. snap_steps_ is in rising order because push_back only appends, so the
// place found there is also the place of the name in snap_names_.
const std::string& Script::SnapName(std::size_t i) const {
  const auto found = std::lower_bound(snap_steps_.begin(), snap_steps_.end(), i);
  return snap_names_[static_cast<std::size_t>(found - snap_steps_.begin())];
}

int Script::LineOf(std::size_t i) const {
  return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), i) -
                          line_starts_.begin());
}

ScriptStep Script::operator[](std::size_t i) const {
  if (IsSnap(i)) return ScriptStep{ScriptStep::Kind::Snap, key::kNone, SnapName(i), LineOf(i)};
  return ScriptStep{ScriptStep::Kind::Key, codes_[i], {}, LineOf(i)};
}

std::size_t Script::HeapBytes() const {
  std::size_t bytes = codes_.capacity() * sizeof(codes_[0]) +
                      line_starts_.capacity() * sizeof(line_starts_[0]) +
                      snap_steps_.capacity() * sizeof(snap_steps_[0]) +
                      snap_names_.capacity() * sizeof(snap_names_[0]);
  for (const std::string& name : snap_names_) {
    // A short name lives inside the string object, which is already counted above; an empty
    // string's capacity tells how much fits there. The extra byte is the terminator.
    if (name.capacity() > std::string().capacity()) bytes += name.capacity() + 1;
  }
  return bytes;
}

// Compares the rebuilt steps, so names and line numbers count as well as keys, and scripts of
// different lengths are unequal.
bool Script::operator==(const Script& other) const {
  return std::equal(begin(), end(), other.begin(), other.end());
}

namespace {

// The keys a script names, other than the function keys.
constexpr std::array<std::pair<std::string_view, KeyCode>, 15> kKeyNames = {{
    {"Enter", key::kEnter},
    {"Esc", key::kEsc},
    {"Tab", key::kTab},
    {"Backspace", key::kBackspace},
    {"Space", key::kSpace},
    {"Up", key::kUp},
    {"Down", key::kDown},
    {"Left", key::kLeft},
    {"Right", key::kRight},
    {"PgUp", key::kPgUp},
    {"PgDn", key::kPgDn},
    {"Home", key::kHome},
    {"End", key::kEnd},
    {"Ins", key::kIns},
    {"Del", key::kDel},
}};

}  // namespace

std::optional<KeyCode> KeyCodeOfName(std::string_view name) {
  for (const auto& [n, code] : kKeyNames) {
    if (n == name) return code;
  }
  // F1..F10 and Shift+F1..Shift+F10.
  bool shift = false;
  if (name.starts_with("Shift+")) {
    shift = true;
    // Six is the length of "Shift+". The named keys were searched with the prefix still on, so it
    // combines with function keys only.
    name.remove_prefix(6);
  }
  const std::optional<int> n = key::FunctionKeyNumber(name);
  if (!n) return std::nullopt;
  return shift ? key::ShiftF(*n) : key::F(*n);
}

std::optional<std::string> KeyNameOf(KeyCode code) {
  for (const auto& [name, named] : kKeyNames) {
    if (named == code) return std::string(name);
  }
  for (int n = 1; n <= 10; ++n) {
    if (code == key::F(n)) return "F" + std::to_string(n);
    if (code == key::ShiftF(n)) return "Shift+F" + std::to_string(n);
  }
  return std::nullopt;
}

ParsedScript ParseScript(std::string_view text) {
  ScriptReader reader;
  reader.Read(text);
  return reader.Finish();
}

ParsedScript LoadScript(const std::string& path) {
  const auto refused = [&path](std::string message) {
    ParsedScript result;
    result.error = ScriptError{0, path, std::move(message)};
    return result;
  };
  try {
    const int fd = Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return refused("cannot read the script file");
    struct stat st {};
    bool readable = Sys().fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // The script is read a piece at a time and checked as it comes, so
    // that the first bad token ends the reading.
    ScriptReader reader;
    std::vector<char> piece(readable ? kReadPieceBytes : 0);
    while (readable) {
      const ssize_t n = Sys().read(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readable = n == 0;
        break;
      }
      if (!reader.Read(std::string_view(piece.data(), static_cast<std::size_t>(n)))) break;
    }
    Sys().close(fd);
    if (!readable) return refused("cannot read the script file");
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    return refused("not enough memory to load the script");
  } catch (const std::length_error&) {
    return refused("not enough memory to load the script");
  }
}

std::string DescribeScriptError(const std::string& path, const ScriptError& error) {
  // Control bytes in a name or a token would garble the one line a
  // terminal shows.
  const std::string shown_path = ShowWord(path, kShownPathColumns);
  if (error.line == 0) return shown_path + ": " + error.message;
  return shown_path + ":" + std::to_string(error.line) + ": " + error.message + " '" +
         ShowWord(error.token) + "'";
}

}  // namespace morva
