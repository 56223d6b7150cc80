// The key-script parser on any text. A refused script is refused whole,
// with a line that exists in the text and a one-line description free of
// control bytes; an accepted one, written out again in the script grammar,
// parses to the same keys and snapshots.

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "platform/cp437_utf8.h"
#include "platform/glyphs.h"
#include "platform/script/script.h"

namespace {

using namespace morva;

// A script written out again: names for named keys, a quoted character
// for the others, snap: for snapshots, one step to a line.
std::string Written(const Script& script) {
  std::string text;
  for (const ScriptStep& step : script) {
    if (step.kind == ScriptStep::Kind::Snap) {
      text += "snap:" + step.name;
    } else if (const auto named = KeyNameOf(step.key)) {
      text += *named;
    } else {
      text += '"';
      std::string character;
      AppendUtf8(character, Cp437ToUnicode(static_cast<std::uint8_t>(step.key)));
      if (character == "\"" || character == "\\") text += '\\';
      text += character + '"';
    }
    text += '\n';
  }
  return text;
}

bool SameSteps(const Script& a, const Script& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.kind == y.kind && x.key == y.key && x.name == y.name;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ParsedScript parsed = ParseScript(text);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));

  if (parsed.error) {
    FUZZ_REQUIRE(parsed.script.empty(), "a refused script kept steps");
    FUZZ_REQUIRE(parsed.error->line >= 1 && parsed.error->line <= lines,
                 "line " + std::to_string(parsed.error->line));
    FUZZ_REQUIRE(!parsed.error->token.empty(), "a refusal without its token");
    const std::string said = DescribeScriptError("keys.txt", *parsed.error);
    FUZZ_REQUIRE(std::none_of(said.begin(), said.end(),
                              [](char c) {
                                const auto b = static_cast<unsigned char>(c);
                                return b < 0x20 || b == 0x7F;
                              }),
                 "a control byte in: " + said);
    return 0;
  }

  for (const ScriptStep& step : parsed.script) {
    FUZZ_REQUIRE(step.line >= 1 && step.line <= lines, "line " + std::to_string(step.line));
    if (step.kind == ScriptStep::Kind::Snap) {
      FUZZ_REQUIRE(!step.name.empty() && step.name != "." && step.name != ".." &&
                       step.name.find('/') == std::string::npos,
                   "snapshot name " + step.name);
    } else {
      FUZZ_REQUIRE(step.key >= 0, "key " + std::to_string(step.key));
    }
  }
  // Key code 0 (a NUL typed in quotes) stands for no key and has no
  // written form of its own.
  if (std::any_of(parsed.script.begin(), parsed.script.end(), [](const ScriptStep& s) {
        return s.kind == ScriptStep::Kind::Key && s.key == 0;
      }))
    return 0;
  const std::string again_text = Written(parsed.script);
  const ParsedScript again = ParseScript(again_text);
  FUZZ_REQUIRE(!again.error, "the written script is refused: " +
                                 (again.error ? DescribeScriptError("again", *again.error) : ""));
  FUZZ_REQUIRE(SameSteps(again.script, parsed.script), "written out:\n" + again_text);
  return 0;
}
