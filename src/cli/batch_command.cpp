#include "cli/batch_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/options.h"
#include "cli/engine_errors.h"
#include "platform/control_bytes.h"
#include "platform/run_error.h"

namespace morva {

namespace {

// Every word the command line gave the parser `app` belongs to: the values
// of the options of it, of the commands above it and of those below, and
// the words none of them took.
void GatherWords(const CLI::App& app, std::vector<std::string>& words) {
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& word : option->results()) words.push_back(word);
  }
  for (const std::string& word : app.remaining()) words.push_back(word);
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    GatherWords(*sub, words);
  }
}

// A hash of a window of bytes that slides one byte at a time: two residues
// below 2^31, so that every product stays inside 64 bits.
class WindowHash {
 public:
  explicit WindowHash(std::size_t length) {
    for (std::size_t i = 1; i < length; ++i) {
      for (int k = 0; k < 2; ++k) lead_[k] = lead_[k] * kBase % kPrimes[k];
    }
  }
  void Start(std::string_view window) {
    residue_[0] = residue_[1] = 0;
    for (char c : window) Push(c);
  }
  // The window one byte on: `out` leaves it, `in` enters it.
  void Slide(char out, char in) {
    for (int k = 0; k < 2; ++k) {
      const std::uint64_t gone = Byte(out) * lead_[k] % kPrimes[k];
      residue_[k] = (residue_[k] + kPrimes[k] - gone) % kPrimes[k];
    }
    Push(in);
  }
  std::uint64_t Key() const { return residue_[0] << 31 | residue_[1]; }
  static std::uint64_t KeyOf(std::string_view text) {
    WindowHash hash(text.size());
    hash.Start(text);
    return hash.Key();
  }

 private:
  static constexpr std::uint64_t kPrimes[2] = {2147483647, 2147483629};
  static constexpr std::uint64_t kBase = 257;
  static std::uint64_t Byte(char c) { return static_cast<unsigned char>(c) + 1; }
  void Push(char c) {
    for (int k = 0; k < 2; ++k) residue_[k] = (residue_[k] * kBase + Byte(c)) % kPrimes[k];
  }
  std::uint64_t lead_[2] = {1, 1};  // kBase to the window's length less one
  std::uint64_t residue_[2] = {0, 0};
};

}  // namespace

std::string ShownProblem(const CLI::App& app, const std::string& problem) {
  const CLI::App* root = &app;
  while (root->get_parent()) root = root->get_parent();
  std::vector<std::string> given;
  GatherWords(*root, given);
  const std::string line = ShowControlBytes(problem);
  // The words that ShowWord shows otherwise than ShowControlBytes (a long
  // one, one with bytes that are no UTF-8), each once, by the text the line
  // holds it as, grouped by that text's length, longest first.
  std::map<std::size_t, std::unordered_map<std::string, std::string>, std::greater<>> words;
  for (const std::string& word : given) {
    std::string in_line = ShowControlBytes(word);
    if (in_line.size() > line.size()) continue;
    std::string shown = ShowWord(word);
    if (shown != in_line) words[in_line.size()].emplace(std::move(in_line), std::move(shown));
  }
  // The line in spans, each either its own text or a word found in it. The
  // longest words are looked for first, and a shorter one only in the text
  // between those found: a word inside a longer one is part of it. All the
  // words of one length are looked for in one pass of a sliding hash over
  // that text, so that neither many words nor a word given many times can
  // make the search long.
  struct Span {
    std::size_t at;
    std::size_t length;
    const std::string* shown;  // none for the line's own text
  };
  std::vector<Span> spans = {{0, line.size(), nullptr}};
  for (const auto& [length, of_length] : words) {
    std::unordered_multimap<std::uint64_t, const std::pair<const std::string, std::string>*> keys;
    for (const auto& word : of_length) keys.emplace(WindowHash::KeyOf(word.first), &word);
    WindowHash hash(length);
    std::vector<Span> next;
    for (const Span& span : spans) {
      if (span.shown || span.length < length) {
        next.push_back(span);
        continue;
      }
      const std::string_view text(line.data() + span.at, span.length);
      std::size_t from = 0;  // the text not yet passed on
      std::size_t at = 0;    // where the window starts
      hash.Start(text.substr(0, length));
      while (true) {
        const std::string* found = nullptr;
        const auto [first, last] = keys.equal_range(hash.Key());
        for (auto it = first; it != last && !found; ++it) {
          if (text.substr(at, length) == it->second->first) found = &it->second->second;
        }
        if (found) {
          if (at > from) next.push_back({span.at + from, at - from, nullptr});
          next.push_back({span.at + at, length, found});
          at += length;
          from = at;
          if (at + length > text.size()) break;
          hash.Start(text.substr(at, length));
        } else {
          if (at + length >= text.size()) break;
          hash.Slide(text[at], text[at + length]);
          ++at;
        }
      }
      if (from < span.length) next.push_back({span.at + from, span.length - from, nullptr});
    }
    spans = std::move(next);
  }
  std::string shown;
  for (const Span& span : spans) {
    if (span.shown) {
      shown += *span.shown;
    } else {
      shown.append(line, span.at, span.length);
    }
  }
  return shown;
}

int BadInput(std::ostream& err, const CLI::App& command, const std::string& problem) {
  err << "morva " << command.get_name() << ": " << ShowControlBytes(problem) << "\n";
  return 2;
}

int RunTimeFailure(std::ostream& err, int code) {
  err << BatchErrorLine(code) << "\n";
  return 3;
}

int FinishOutput(std::ostream& out, std::ostream& err, int status) {
  if (out.flush() || status != 0) return status;
  // The failing write's errno, when nothing has changed it since.
  const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
  return RunTimeFailure(err, full ? err::kDiskFull : err::kDeviceIoError);
}

std::optional<double> ParseNumber(const std::string& text) {
  std::string_view view = text;
  // A plus sign may lead, as in a typed exponent; it may not stand before a minus.
  if (view.starts_with('+')) {
    // std::from_chars takes a minus sign but no plus, so the plus is dropped here: "+5" is read as
    // 5, while "+-5" is refused.
    view.remove_prefix(1);
    if (view.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const char* end = view.data() + view.size();
  const auto result = std::from_chars(view.data(), end, value);
  // The whole word must be used up: "12k" stops at the k and fails, and so does a lone "+".
  // Testing this before the range also refuses "1e999x".
  if (view.empty() || result.ptr != end) return std::nullopt;
  // std::from_chars leaves the value untouched when it is out of range, so strtod supplies it:
  // infinity for 1e999, 0 for 1e-999.
  if (result.ec == std::errc::result_out_of_range) {
    // A number beyond even 64 bits is still a number: it overflows (error 6
    // when stored) or underflows to 0, as a smaller excess does.
    return std::strtod(std::string(view).c_str(), nullptr);
  }
  // std::from_chars reads "inf" and "nan" without an error, hence the test for a finite value.
  if (result.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return value;
}

CLI::Validator NumberCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseNumber(text)) return {};
        return "wants a number, not \"" + text + "\"";
      },
      "");
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The callback keeps a reference to `into`, which must outlive the parse.
CLI::Option* AddNumberOption(CLI::App& app, const std::string& name, double& into,
                             const std::string& help, const std::string& unit) {
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string& text) { into = *ParseNumber(text); }, help)
      ->check(NumberCheck())
      ->type_name(unit);
}

CLI::Option* AddWholeNumberOption(CLI::App& app, const std::string& name, long long& into,
                                  long long lowest, long long highest, const std::string& help,
                                  const std::string& unit) {
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string& text) { into = std::stoll(text); }, help)
      ->check(WholeNumberCheck(lowest, highest))
      ->type_name(unit);
}

}  // namespace morva
