// The whole program driven by keys, every screen within reach: the input
// is a key script, or, when it is not one, a byte for each key from a table
// of the keys the screens know. The program runs in a scratch folder of its
// own with its printers there, and ends with status 0 when the keys are
// used up, whatever they did; any crash, hang, or failure that escapes the
// error screen is a finding.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/dispatcher.h"
#include "fuzz_support.h"
#include "platform/key_codes.h"
#include "platform/script/script.h"
#include "platform/script/script_backend.h"

namespace {

using namespace morva;

// Every key some screen listens to, and a few that none does.
constexpr std::array<KeyCode, 64> kKeys = {
    key::kEnter, key::kEsc,  key::kTab,     key::kBackspace,
    key::kF1,    key::kF2,   key::kF3,      key::kF4,
    key::kF5,    key::kF10,  key::kShiftF1, key::kUp,
    key::kDown,  key::kLeft, key::kRight,   key::kPgUp,
    key::kPgDn,  key::kHome, '0',           '1',
    '2',         '3',        '4',           '5',
    '6',         '7',        '8',           '9',
    '.',         '-',        'E',           'e',
    '=',         'A',        'B',           'C',
    'D',         'F',        'G',           'H',
    'I',         'J',        'K',           'M',
    'P',         'Q',        'R',           'S',
    'm',         'p',        'r',           's',
    'h',         'x',        ' ',           '*',
    '?',         'T',        key::kEnter,   key::kEnter,
    key::kEnter, '1',        '0',           key::kEsc,
};

Script KeysOf(const std::uint8_t* data, std::size_t size) {
  const ParsedScript parsed = ParseScript({reinterpret_cast<const char*>(data), size});
  Script keys;
  if (!parsed.error) {
    for (ScriptStep step : parsed.script) {
      // Snapshots are left out: they only copy the screen. Typed names stay
      // in the scratch folder: no folder separators.
      if (step.kind != ScriptStep::Kind::Key) continue;
      if (step.key == '/' || step.key == '\\') step.key = '_';
      keys.push_back(step);
    }
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      keys.push_back(ScriptStep{ScriptStep::Kind::Key, kKeys[data[i] % kKeys.size()], {}, 1});
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::EmptyScratchDir();
  const fs::path here = fs::current_path();
  fs::current_path(fuzz::ScratchDir());

  Options options;
  options.printers.lpt1 = (fuzz::ScratchDir() / "LPT1.PRN").string();
  options.printers.lpt2 = (fuzz::ScratchDir() / "LPT2.PRN").string();
  ScriptBackend backend(KeysOf(data, size), fuzz::ScratchDir().string(),
                        DateTime{2026, 12, 24, 10, 30, 0});
  const int status = backend.Finish(RunProgram(backend, options));
  fs::current_path(here);
  FUZZ_REQUIRE(status == 0, "status " + std::to_string(status));
  return 0;
}
