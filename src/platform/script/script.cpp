/*
 * Turns the text of a key script into a compact list of steps, and hands those steps back one at a
 * time. LoadScript reads the file and passes its text to ParseScript, which runs the same Parser
 * twice: once into a counter, then into a Script whose room was reserved from that count. The
 * Parser stops at the first error, and that error travels back in the ParsedScript for
 * DescribeScriptError to word. A Script holds one 16-bit code per step; snapshot names and line
 * numbers sit in separate sorted tables that are searched on demand.
 */
#include "platform/script/script.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <sstream>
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

// Counts the steps of a script, for the room its steps take.
struct StepCounter {
  std::size_t steps = 0;
  // Has the signature of Script::push_back, so that the Parser can fill either one.
  void push_back(const ScriptStep&) { ++steps; }
};

// Reads the steps of a script into `Steps` (a Script, or a StepCounter).
template <typename Steps>
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The first error, or none when every step went into `steps`.
  std::optional<ScriptError> Run(Steps& steps) {
    while (SkipBlanksAndComments()) {
      // Both readers leave pos_ just past their token on success, so the loop always moves on.
      std::optional<ScriptError> error = text_[pos_] == '"' ? Quoted(steps) : Word(steps);
      if (error) return error;
    }
    return std::nullopt;
  }

 private:
  // Moves to the start of the next token; false at the end of the text.
  bool SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (IsBlank(c)) {
        // The comment branch stops in front of its newline, so lines are counted here alone. No
        // accepted token spans a newline, which keeps line_ right for every step.
        if (c == '\n') ++line_;
        ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  ScriptError Error(std::string token, std::string message) const {
    return ScriptError{line_, std::move(token), std::move(message)};
  }

  // A bare token runs to the next blank or comment.
  std::optional<ScriptError> Word(Steps& script) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '#') ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    if (std::optional<KeyCode> code = KeyCodeOfName(token)) {
      script.push_back(ScriptStep{ScriptStep::Kind::Key, *code, {}, line_});
      return std::nullopt;
    }
    if (token.starts_with(kSnapPrefix)) {
      const std::string_view name = token.substr(kSnapPrefix.size());
      bool good = !name.empty() && name != "." && name != "..";
      for (char c : name) good = good && IsNameChar(c);
      if (!good) {
        return Error(std::string(token), "snapshot name must be letters, digits, '-', '_' or '.'");
      }
      script.push_back(ScriptStep{ScriptStep::Kind::Snap, key::kNone, std::string(name), line_});
      return std::nullopt;
    }
    if (token.find('"') != std::string_view::npos) {
      return Error(std::string(token), "quoted text must stand apart from other tokens");
    }
    return Error(std::string(token), "unknown token");
  }

  // A quoted text ends on its own line; a quote left open there is refused.
  std::optional<ScriptError> Quoted(Steps& script) {
    const std::size_t start = pos_++;
    std::string utf8;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        std::string_view token = text_.substr(start, pos_ - start);
        // In a file with CR LF line ends the CR would otherwise show up in the reported token.
        if (token.ends_with('\r')) token.remove_suffix(1);
        return Error(std::string(token), "unterminated quote");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c == '\\') {
        // The end of the text counts as a newline here, so a backslash in last place is refused
        // like one at the end of a line. The reported token includes the wrong character but never
        // the newline: for "a\n typed as four characters, all four are shown.
        const char next = pos_ < text_.size() ? text_[pos_] : '\n';
        if (next != '"' && next != '\\') {
          return Error(std::string(text_.substr(start, pos_ - start + (next == '\n' ? 0 : 1))),
                       "only \\\" and \\\\ may follow a backslash");
        }
        utf8 += next;
        ++pos_;
        continue;
      }
      utf8 += c;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    // A comment may follow the closing quote directly, but another token may not: "ab"Enter is
    // refused and reported whole, up to the next blank.
    if (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '#') {
      std::size_t end = pos_;
      while (end < text_.size() && !IsBlank(text_[end])) ++end;
      return Error(std::string(text_.substr(start, end - start)),
                   "quoted text must stand apart from other tokens");
    }
    // The whole text is converted before its first step is added, so a refused text adds no steps.
    const std::optional<std::string> typed = Utf8ToCp437(utf8, false);
    if (!typed) {
      return Error(std::string(token), "text holds a character that has no key in code page 437");
    }
    for (char c : *typed) {
      // Where char is signed, a byte such as 0x82 would become -126 without the cast, and
      // Script::push_back would throw.
      script.push_back(ScriptStep{ScriptStep::Kind::Key, static_cast<unsigned char>(c), {}, line_});
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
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

void Script::reserve(std::size_t steps, std::size_t lines) {
  codes_.reserve(steps);
  line_starts_.reserve(lines);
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
  // The steps are counted first, so that they take exactly the room they
  // need: a long script would otherwise hold up to three times as much while
  // its steps grow.
  ParsedScript result;
  StepCounter counter;
  // This pass finds any error before room is taken for the steps, so a refused script comes back
  // empty.
  result.error = Parser<StepCounter>(text).Run(counter);
  if (result.error) return result;
  // Text without a newline is still one line, hence the 1. Blank lines after the last step make
  // this an upper limit for line_starts_.
  const std::size_t lines =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A step's place and a line's first step are kept in 32 bits.
  if (counter.steps > UINT32_MAX || lines > UINT32_MAX) {
    result.error = ScriptError{0, "", "the script has more steps or lines than can be kept"};
    return result;
  }
  result.script.reserve(counter.steps, lines);
  // The result can be ignored: the same text has just passed the same parser.
  Parser<Script>(text).Run(result.script);
  return result;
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
    std::string text;
    struct stat st {};
    // A folder can be opened for reading, so it has to be refused by its mode.
    bool readable = Sys().fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // A file is read into a string of its own size; a pipe as it comes.
    if (readable && S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
    readable = readable && ReadToEnd(fd, text);
    Sys().close(fd);
    if (!readable) return refused("cannot read the script file");
    return ParseScript(text);
  } catch (const std::bad_alloc&) {
    // Also covers memory that runs out inside ParseScript, so the caller gets an ordinary refusal
    // rather than an exception.
    return refused("not enough memory to load the script");
  } catch (const std::length_error&) {
    // Reserving more than a string can ever hold throws this instead of bad_alloc.
    return refused("not enough memory to load the script");
  }
}

std::string DescribeScriptError(const std::string& path, const ScriptError& error) {
  // Control bytes in a name or a token would garble the one line a
  // terminal shows.
  const std::string shown_path = ShowControlBytes(path);
  if (error.line == 0) return shown_path + ": " + error.message;
  return shown_path + ":" + std::to_string(error.line) + ": " + error.message + " '" +
         ShowControlBytes(error.token) + "'";
}

}  // namespace morva
