// The key script grammar: key names, quoted text, comments, snapshots and the
// errors that refuse a script before it runs.

#include "platform/script/script.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/control_bytes.h"
#include "platform/system_calls.h"

namespace morva {
namespace {

// A snapshot step fails the check but still adds its key, so the list keeps one entry for each
// step. Names and line numbers are not compared here.
std::vector<KeyCode> KeysOf(const Script& script) {
  std::vector<KeyCode> keys;
  for (const ScriptStep& step : script) {
    EXPECT_EQ(step.kind, ScriptStep::Kind::Key);
    keys.push_back(step.key);
  }
  return keys;
}

TEST(ScriptGrammar, EveryKeyNameGivesItsCode) {
  // Keys without a character have codes that are multiples of 256, whichever way they are written:
  // 15104 is 59 * 256, and F1 to F10 run on from there to 68 * 256. Shift+F1 to Shift+F10 run from
  // 84 * 256 to 93 * 256.
  const struct {
    const char* name;
    KeyCode code;
  } cases[] = {
      {"Enter", 13},
      {"Esc", 27},
      {"Tab", 9},
      {"Backspace", 8},
      {"Space", 32},
      {"F1", 15104},
      {"F2", 15360},
      {"F3", 15616},
      {"F4", 15872},
      {"F5", 16128},
      {"F6", 64 * 256},
      {"F7", 65 * 256},
      {"F8", 66 * 256},
      {"F9", 67 * 256},
      {"F10", 17408},
      {"Shift+F1", 21504},
      {"Shift+F2", 85 * 256},
      {"Shift+F3", 86 * 256},
      {"Shift+F4", 87 * 256},
      {"Shift+F5", 88 * 256},
      {"Shift+F6", 89 * 256},
      {"Shift+F7", 90 * 256},
      {"Shift+F8", 91 * 256},
      {"Shift+F9", 92 * 256},
      {"Shift+F10", 93 * 256},
      {"Up", 18432},
      {"Down", 20480},
      {"Left", 19200},
      {"Right", 19712},
      {"PgUp", 18688},
      {"PgDn", 20736},
      {"Home", 71 * 256},
      {"End", 79 * 256},
      {"Ins", 82 * 256},
      {"Del", 83 * 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedScript parsed = ParseScript(c.name);
    // The streamed message is evaluated only when the assertion fails, so the error is read only
    // when there is one.
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    EXPECT_EQ(KeysOf(parsed.script), std::vector<KeyCode>{c.code});
    // The same table names the key again, as the soak and the fuzzer write it.
    EXPECT_EQ(KeyNameOf(c.code), std::optional<std::string>(c.name));
  }
  // Ordinary characters are written as quoted text and have no name of their own. 94 * 256 lies
  // just past Shift+F10, the last of that run.
  for (const KeyCode typed : {KeyCode{'a'}, KeyCode{'"'}, KeyCode{0}, KeyCode{94 * 256}}) {
    EXPECT_EQ(KeyNameOf(typed), std::nullopt) << typed;
  }
}

TEST(ScriptGrammar, QuotedTextTypesEachCharacter) {
  const struct {
    const char* text;
    std::vector<KeyCode> keys;
  } cases[] = {
      {R"("1")", {'1'}},
      {R"("m")", {'m'}},
      {R"("a b")", {'a', ' ', 'b'}},
      {R"("  ")", {' ', ' '}},
      {R"("")", {}},
      {R"("\"")", {'"'}},
      {R"("\\")", {'\\'}},
      {R"("a\\\"b")", {'a', '\\', '"', 'b'}},
      {R"("# not a comment")",
       {'#', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}},
      {R"("snap:x")", {'s', 'n', 'a', 'p', ':', 'x'}},
      {R"("Esc")", {'E', 's', 'c'}},
      // UTF-8 text is typed as its code page 437 characters.
      {"\"\xC3\xA9\"", {130}},      // e acute
      {"\"\xE2\x95\x94\"", {201}},  // double-line corner
      {"\"\xE2\x98\xBA\"", {1}},    // smiling face
      {R"("4.7E-8" Enter)", {'4', '.', '7', 'E', '-', '8', 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedScript parsed = ParseScript(c.text);
    ASSERT_FALSE(parsed.error) << parsed.error->message << " '" << parsed.error->token << "'";
    EXPECT_EQ(KeysOf(parsed.script), c.keys);
  }
}

TEST(ScriptGrammar, CommentsBlanksAndLines) {
  const ParsedScript parsed = ParseScript(
      "# a session\n"
      "F1   snap:looptype# comment right after\n"
      "\t\r\n"
      "Esc#no blank needed\r\n"
      "\n"
      "\"x\" \"y\"   # two texts\n"
      "Enter");
  ASSERT_FALSE(parsed.error);
  const Script expected = {
      {ScriptStep::Kind::Key, 15104, "", 2}, {ScriptStep::Kind::Snap, 0, "looptype", 2},
      {ScriptStep::Kind::Key, 27, "", 4},    {ScriptStep::Kind::Key, 'x', "", 6},
      {ScriptStep::Kind::Key, 'y', "", 6},   {ScriptStep::Kind::Key, 13, "", 7},
  };
  EXPECT_EQ(parsed.script, expected);
  EXPECT_TRUE(ParseScript("").script.empty());
  EXPECT_FALSE(ParseScript("   # only a comment").error);
}

TEST(ScriptGrammar, SnapshotNames) {
  // The backend builds file names from these, so a slash or a name such as ".." must not get
  // through, while a dot inside a longer name is fine. The prefix is case-sensitive.
  const struct {
    const char* text;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"snap:title", "title"}, {"snap:loop-type_2.a", "loop-type_2.a"},
      {"snap:A9", "A9"},       {"snap:", nullptr},
      {"snap:a/b", nullptr},   {"snap:..", nullptr},
      {"snap:.", nullptr},     {"snap:a\"b\"", nullptr},
      {"snap:a:b", nullptr},   {"Snap:x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedScript parsed = ParseScript(c.text);
    if (!c.name) {
      ASSERT_TRUE(parsed.error);
      // The error carries the whole token, prefix included, so the user can find it in the script.
      EXPECT_EQ(parsed.error->token, c.text);
      continue;
    }
    ASSERT_FALSE(parsed.error);
    // Fatal, so that the lines below never index an empty script.
    ASSERT_EQ(parsed.script.size(), 1u);
    EXPECT_EQ(parsed.script[0].kind, ScriptStep::Kind::Snap);
    EXPECT_EQ(parsed.script[0].name, c.name);
  }
}

// A snapshot's files must fit the bytes a folder gives a name: a longer
// name is refused as it is read, and a name of any length costs no more.
TEST(ScriptGrammar, SnapshotNamesFitAFileName) {
  const std::string longest(251, 'n');
  const ParsedScript fits = ParseScript("snap:" + longest);
  ASSERT_FALSE(fits.error);
  EXPECT_EQ(fits.script[0].name, longest);
  for (const std::size_t length : {std::size_t{252}, std::size_t{50} << 20}) {
    SCOPED_TRACE(length);
    const ParsedScript parsed = ParseScript("Esc\nsnap:" + std::string(length, 'n') + " Enter");
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(
        DescribeScriptError("k", *parsed.error),
        "k:2: snapshot name is longer than 251 characters 'snap:" + std::string(52, 'n') + "...'");
    EXPECT_LE(parsed.error->token.size(), 1000u) << "the bytes kept of the token";
  }
}

TEST(ScriptGrammar, BadTokensAreRefusedWithLineAndToken) {
  // The reported token ends where the trouble is noticed. An open quote runs to the end of its
  // line, without the \r; a bad escape stops right after the character behind the backslash. An
  // escaped quote does not close the text, so "ab\" stays unterminated. Key names must match
  // exactly, case included.
  const struct {
    const char* text;
    int line;
    const char* token;
    const char* message;
  } cases[] = {
      {"Entr", 1, "Entr", "unknown token"},
      {"Enter\n\n  enter", 3, "enter", "unknown token"},
      {"F11", 1, "F11", "unknown token"},
      {"F0", 1, "F0", "unknown token"},
      {"F01", 1, "F01", "unknown token"},
      {"f1", 1, "f1", "unknown token"},
      {"Shift+F11", 1, "Shift+F11", "unknown token"},
      {"shift+F1", 1, "shift+F1", "unknown token"},
      {"Shift+Enter", 1, "Shift+Enter", "unknown token"},
      {"1", 1, "1", "unknown token"},
      {"Esc\r\nPageUp", 2, "PageUp", "unknown token"},
      {"\"abc", 1, "\"abc", "unterminated quote"},
      {"Esc\n\"abc\r\nEnter \"d\"", 2, "\"abc", "unterminated quote"},
      {"\"ab\\\"", 1, "\"ab\\\"", "unterminated quote"},
      {"\"a\\n\"", 1, "\"a\\n", "backslash"},
      {"\"a\\", 1, "\"a\\", "backslash"},
      {"\"ab\"cd", 1, "\"ab\"cd", "stand apart"},
      {"ab\"cd\"", 1, "ab\"cd\"", "stand apart"},
      {"\n\"\xE2\x82\xAC\"", 2, "\"\xE2\x82\xAC\"", "code page 437"},  // euro sign
      {"\"\xFF\"", 1, "\"\xFF\"", "code page 437"},                    // not UTF-8
      {"\"\xC3\"", 1, "\"\xC3\"", "code page 437"},                    // cut short
      {"\"\xC0\xA0\"", 1, "\"\xC0\xA0\"", "code page 437"},            // overlong
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedScript parsed = ParseScript(c.text);
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->line, c.line);
    EXPECT_EQ(parsed.error->token, c.token);
    // Only a telling part of the message is looked for, so the words around it may change without
    // breaking the table.
    EXPECT_NE(parsed.error->message.find(c.message), std::string::npos) << parsed.error->message;
    EXPECT_TRUE(parsed.script.empty()) << "a refused script runs nothing";
  }
}

TEST(ScriptGrammar, ErrorLineNamesFileLineAndToken) {
  EXPECT_EQ(DescribeScriptError("keys.txt", ScriptError{3, "Entr", "unknown token"}),
            "keys.txt:3: unknown token 'Entr'");
  EXPECT_EQ(DescribeScriptError("k", ScriptError{1, std::string("a\0\x1B\x7F\xC3\xA9", 6), "x"}),
            "k:1: x 'a\\x00\\x1B\\x7F\xC3\xA9'")
      << "control bytes are shown escaped, UTF-8 is kept";
  EXPECT_EQ(
      DescribeScriptError("a\nb\x1B[2J", ScriptError{0, "a\nb", "cannot read the script file"}),
      "a\\x0Ab\\x1B[2J: cannot read the script file")
      << "so are those of the file name";
  EXPECT_EQ(DescribeScriptError(std::string(128 * 1024, 'k'),
                                ScriptError{0, "", "cannot read the script file"}),
            std::string(4093, 'k') + "...: cannot read the script file")
      << "a name no file can have is cut at the longest a path can be";
  const ParsedScript missing = LoadScript("no-such-dir/no-such-script.txt");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->line, 0);
  EXPECT_EQ(DescribeScriptError("no-such-dir/no-such-script.txt", *missing.error),
            "no-such-dir/no-such-script.txt: cannot read the script file");
  const ParsedScript directory = LoadScript(".");
  EXPECT_TRUE(directory.error);
}

// Scripts made of random valid tokens, blanks and comments parse to exactly
// the steps they were made from, each on its own line.
TEST(ScriptGrammar, RandomValidScriptsParseToTheirSteps) {
  const struct {
    const char* token;
    std::vector<KeyCode> keys;  // empty: a snapshot named "s1"
  } pieces[] = {
      {"Enter", {13}},     {"Shift+F7", {90 * 256}},
      {"PgDn", {20736}},   {"\"a b\"", {'a', ' ', 'b'}},
      {"\"\\\"\"", {'"'}}, {"\"#\"", {'#'}},
      {"snap:s1", {}},     {"Space", {32}},
  };
  // Each separator ends the token before it, and those with a comment also hold the newline that
  // closes it, so the next token is not swallowed. The lone quote in the note checks that quotes
  // mean nothing inside a comment.
  const char* const separators[] = {" ", "\t", "\n", "\r\n", "  # note \"x\n", "#\n", "\n\n"};
  // The seed is fixed and the raw numbers are reduced with %, because the standard fixes the
  // output of mt19937 but not that of its distributions. A failing round therefore comes back on
  // every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    Script expected;
    int line = 1;
    // From 0 to 11 tokens, so empty scripts are tried as well.
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      const auto& piece = pieces[random() % std::size(pieces)];
      text += piece.token;
      // The steps are recorded before the separator moves the line on, and a quoted text gives one
      // step per character, all on the same line.
      if (piece.keys.empty()) expected.push_back({ScriptStep::Kind::Snap, 0, "s1", line});
      for (KeyCode k : piece.keys) expected.push_back({ScriptStep::Kind::Key, k, "", line});
      const std::string sep = separators[random() % std::size(separators)];
      text += sep;
      // The comparison adds 1 for a newline and 0 otherwise, so "\r\n" moves on one line and
      // "\n\n" two.
      for (char c : sep) line += c == '\n';
    }
    SCOPED_TRACE(text);
    const ParsedScript parsed = ParseScript(text);
    ASSERT_FALSE(parsed.error) << parsed.error->message << " '" << parsed.error->token << "'";
    EXPECT_EQ(parsed.script, expected);
  }
}

// Arbitrary bytes never break the parser: it gives a script or an error whose
// line lies within the text.
TEST(ScriptGrammar, ArbitraryBytesGiveAScriptOrAnError) {
  std::mt19937 random(54321);
  // Mixes the letters of real tokens with quotes, escapes, line ends and stray UTF-8 bytes, so
  // random picks often come close to valid scripts and reach deeper than plain noise would.
  static constexpr char kAlphabet[] = "\"\\# \n\rEntrsap:F1Shift+\xC3\xA9\xFF\x00";
  // sizeof counts both the written NUL and the terminator; taking off 1 drops only the terminator.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);  // the NUL included
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const ParsedScript parsed = ParseScript(text);
    // A text that happens to be valid has nothing more to check; that the parser returned is the
    // result.
    if (!parsed.error) continue;
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GE(parsed.error->line, 1) << text;
    EXPECT_LE(parsed.error->line, lines) << text;
    EXPECT_FALSE(parsed.error->token.empty()) << text;
  }
}

// `piece` `n` times over.
std::string Times(int n, const std::string& piece) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// A script file that never ends, as a device gives it: each read is
// filled by `fill` (given the bytes read before it), up to a safety stop
// far beyond what a script is checked on; how many bytes were read.
struct EndlessScript {
  std::function<void(char* into, std::size_t count, std::size_t before)> fill;
  std::size_t read_bytes = 0;
  static constexpr std::size_t kSafetyStop = std::size_t{64} << 20;
  SystemCalls Calls() {
    SystemCalls calls;
    calls.read = [this](int, void* into, std::size_t count) -> ssize_t {
      if (read_bytes >= kSafetyStop) return 0;
      fill(static_cast<char*>(into), count, read_bytes);
      read_bytes += count;
      return static_cast<ssize_t>(count);
    };
    return calls;
  }
};

// The first bad token of a script ends its reading: a device of zeros or of
// random bytes, or a good script that goes on into either, is refused
// after its first few bytes, with one line that shows the token's start.
TEST(ScriptGrammar, FirstBadTokenEndsTheReading) {
  const std::string good_start = "Enter F1 \"ab\" snap:first # a note\nEsc\n";
  std::mt19937 random(2027);
  // Byte `at` of each endless script.
  const struct {
    const char* what;
    std::function<char(std::size_t at)> byte;
    int line;           // 0: any
    std::string shown;  // the error line after "FILE:LINE: ", empty: any
  } cases[] = {
      {"zeros", [](std::size_t) { return '\0'; }, 1,
       "unknown token '" + Times(14, "\\x00") + "...'"},
      {"random bytes", [&random](std::size_t) { return static_cast<char>(random()); }, 0, ""},
      {"a good script, then zeros",
       [&good_start](std::size_t at) { return at < good_start.size() ? good_start[at] : '\0'; }, 3,
       "unknown token '" + Times(14, "\\x00") + "...'"},
      {"a quote of zeros", [](std::size_t at) { return at == 0 ? '"' : '\0'; }, 1,
       "text holds a character that has no key in code page 437 '\"" + Times(14, "\\x00") + "...'"},
      {"a snapshot name, then a quote",
       [](std::size_t at) { return at < 5     ? "snap:"[at]
                                   : at < 200 ? 'n'
                                              : '"'; }, 1,
       "snapshot name must be letters, digits, '-', '_' or '.' 'snap:" + std::string(52, 'n') +
           "...'"},
      {"a snapshot name without end", [](std::size_t at) { return at < 5 ? "snap:"[at] : 'n'; }, 1,
       "snapshot name is longer than 251 characters 'snap:" + std::string(52, 'n') + "...'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EndlessScript endless{[&c](char* into, std::size_t count, std::size_t before) {
      for (std::size_t i = 0; i < count; ++i) into[i] = c.byte(before + i);
    }};
    ParsedScript parsed;
    {
      const ScopedSystemCalls in_place(endless.Calls());
      parsed = LoadScript("/dev/zero");
    }
    ASSERT_TRUE(parsed.error);
    EXPECT_TRUE(parsed.script.empty());
    EXPECT_LE(endless.read_bytes, std::size_t{1} << 20) << "bytes read before the refusal";
    if (c.line != 0) {
      EXPECT_EQ(parsed.error->line, c.line);
    }
    const std::string line = DescribeScriptError("/dev/zero", *parsed.error);
    EXPECT_LE(line.size(), 140u) << line;
    if (!c.shown.empty()) {
      EXPECT_EQ(line, "/dev/zero:" + std::to_string(c.line) + ": " + c.shown);
    }
  }
}

// However long a bad token is, its error line shows about 60 characters of
// it, cut with "...", control characters and stray bytes escaped; a token
// that fits is shown whole.
TEST(ScriptGrammar, ErrorLineShowsTheStartOfALongToken) {
  const std::string e_acute = "\xC3\xA9";
  const std::string cp437 = "text holds a character that has no key in code page 437 ";
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {std::string(std::size_t{50} << 20, 'x'),
       "k:1: unknown token '" + std::string(57, 'x') + "...'"},
      {std::string(60, 'y'), "k:1: unknown token '" + std::string(60, 'y') + "'"},
      {std::string(61, 'y'), "k:1: unknown token '" + std::string(57, 'y') + "...'"},
      {"Esc\nsnap:" + std::string(200, 'a') + "\x01",
       "k:2: snapshot name must be letters, digits, '-', '_' or '.' 'snap:" + std::string(52, 'a') +
           "...'"},
      {"\"" + Times(200, e_acute) + "\xE2\x82\xAC\"",
       "k:1: " + cp437 + "'\"" + Times(56, e_acute) + "...'"},
      {"\"ab" + std::string(100, '\t') + "\xFF\"",
       "k:1: " + cp437 + "'\"ab" + Times(13, "\\x09") + "...'"},
      {"\"a\xC2\x85\xFF\" Enter", "k:1: " + cp437 + "'\"a\\xC2\\x85\\xFF\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowWord(c.text));
    const ParsedScript parsed = ParseScript(c.text);
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(DescribeScriptError("k", *parsed.error), c.line);
    EXPECT_LE(parsed.error->token.size(), 1000u) << "the bytes kept of the token";
  }
}

// A shown word cannot reorder or break the terminal line it is shown in,
// and its columns count as a terminal shows them.
TEST(ShownWords, LineMovingCharactersAreEscapedAndWideOnesTakeTwoColumns) {
  const std::string rlo = "\xE2\x80\xAE";             // U+202E, right-to-left override
  const std::string line_separator = "\xE2\x80\xA8";  // U+2028
  const std::string isolate = "\xE2\x81\xA6";         // U+2066, left-to-right isolate
  const std::string han = "\xE6\xBC\xA2";             // U+6F22, two columns
  const std::string e_acute = "\xC3\xA9";             // one column
  const struct {
    std::string word;
    std::string shown;
  } cases[] = {
      {"ab" + rlo + "cd", "ab\\xE2\\x80\\xAEcd"},
      {"x" + line_separator + "y", "x\\xE2\\x80\\xA8y"},
      {isolate, "\\xE2\\x81\\xA6"},
      {Times(30, han), Times(30, han)},
      {Times(31, han), Times(28, han) + "..."},
      {Times(60, e_acute), Times(60, e_acute)},
      {"a" + Times(40, han), "a" + Times(28, han) + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowWord(c.word), c.shown) << ShowWord(c.word);
  }
}

}  // namespace
}  // namespace morva
