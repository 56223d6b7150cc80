#include "platform/script/script.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/control_bytes.h"
#include "platform/cp437_utf8.h"

namespace morva {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

constexpr std::string_view kSnapPrefix = "snap:";

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParsedScript Run() {
    ParsedScript result;
    while (SkipBlanksAndComments()) {
      std::optional<ScriptError> error =
          text_[pos_] == '"' ? Quoted(result.script) : Word(result.script);
      if (error) {
        result.script.clear();
        result.error = std::move(error);
        return result;
      }
    }
    return result;
  }

 private:
  // Moves to the start of the next token; false at the end of the text.
  bool SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (IsBlank(c)) {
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
  std::optional<ScriptError> Word(Script& script) {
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
  std::optional<ScriptError> Quoted(Script& script) {
    const std::size_t start = pos_++;
    std::string utf8;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        std::string_view token = text_.substr(start, pos_ - start);
        if (token.ends_with('\r')) token.remove_suffix(1);
        return Error(std::string(token), "unterminated quote");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c == '\\') {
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
    if (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '#') {
      std::size_t end = pos_;
      while (end < text_.size() && !IsBlank(text_[end])) ++end;
      return Error(std::string(text_.substr(start, end - start)),
                   "quoted text must stand apart from other tokens");
    }
    const std::optional<std::string> typed = Utf8ToCp437(utf8, false);
    if (!typed) {
      return Error(std::string(token), "text holds a character that has no key in code page 437");
    }
    for (char c : *typed) {
      script.push_back(ScriptStep{ScriptStep::Kind::Key, static_cast<unsigned char>(c), {}, line_});
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::optional<KeyCode> KeyCodeOfName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, KeyCode>, 15> kNames = {{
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
  for (const auto& [n, code] : kNames) {
    if (n == name) return code;
  }
  // F1..F10 and Shift+F1..Shift+F10.
  bool shift = false;
  if (name.starts_with("Shift+")) {
    shift = true;
    name.remove_prefix(6);
  }
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10 || name[1] == '0') return std::nullopt;
  return shift ? key::ShiftF(n) : key::F(n);
}

ParsedScript ParseScript(std::string_view text) {
  return Parser(text).Run();
}

ParsedScript LoadScript(const std::string& path) {
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    ParsedScript result;
    result.error = ScriptError{0, path, "cannot read the script file"};
    return result;
  }
  return ParseScript(text.str());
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
