#include "cli/batch_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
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

}  // namespace

std::string ShownProblem(const CLI::App& app, const std::string& problem) {
  const CLI::App* root = &app;
  while (root->get_parent()) root = root->get_parent();
  std::vector<std::string> given;
  GatherWords(*root, given);
  const std::string line = ShowControlBytes(problem);
  // The words that ShowWord shows otherwise than ShowControlBytes (a long
  // one, one with bytes that are no UTF-8), each as the line holds it.
  struct Word {
    std::string in_line;
    std::string shown;
  };
  std::vector<Word> words;
  for (const std::string& word : given) {
    Word w{ShowControlBytes(word), ShowWord(word)};
    if (w.shown != w.in_line && w.in_line.size() <= line.size()) words.push_back(std::move(w));
  }
  // The line in spans, each either its own text or a word found in it. The
  // longest words are looked for first, and a shorter one only in the text
  // between those found: a word inside a longer one is part of it, and the
  // search never goes over a long word twice.
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    return a.in_line.size() > b.in_line.size();
  });
  struct Span {
    std::size_t at;
    std::size_t length;
    const Word* word;  // none for the line's own text
  };
  std::vector<Span> spans = {{0, line.size(), nullptr}};
  for (const Word& w : words) {
    std::vector<Span> next;
    for (const Span& span : spans) {
      if (span.word || span.length < w.in_line.size()) {
        next.push_back(span);
        continue;
      }
      const std::string_view text(line.data() + span.at, span.length);
      std::size_t from = 0;
      for (std::size_t at = text.find(w.in_line); at != std::string_view::npos;
           at = text.find(w.in_line, from)) {
        if (at > from) next.push_back({span.at + from, at - from, nullptr});
        next.push_back({span.at + at, w.in_line.size(), &w});
        from = at + w.in_line.size();
      }
      if (from < span.length) next.push_back({span.at + from, span.length - from, nullptr});
    }
    spans = std::move(next);
  }
  std::string shown;
  for (const Span& span : spans) {
    if (span.word) {
      shown += span.word->shown;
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
    view.remove_prefix(1);
    if (view.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const char* end = view.data() + view.size();
  const auto result = std::from_chars(view.data(), end, value);
  if (view.empty() || result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // A number beyond even 64 bits is still a number: it overflows (error 6
    // when stored) or underflows to 0, as a smaller excess does.
    return std::strtod(std::string(view).c_str(), nullptr);
  }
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
