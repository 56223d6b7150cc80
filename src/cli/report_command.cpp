// `morva report FILE [--now "YYYY-MM-DD HH:MM:SS"] [--raw]`: loads a design
// file as the load dialogue does, analyses it as the Bode plot does and
// prints the documentation report: its text lines, or with --raw the bytes
// the printer would receive.
#include <cctype>
#include <ctime>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/commands.h"
#include "cli/engine_errors.h"
#include "design/design_runs.h"
#include "files/design_file.h"
#include "files/documentation.h"
#include "files/memory_channel.h"
#include "platform/run_error.h"

namespace morva {

namespace {

// Exactly "YYYY-MM-DD HH:MM:SS", a day that its month has.
std::optional<DateTime> ParseNow(const std::string& text) {
  constexpr std::string_view layout = "dddd-dd-dd dd:dd:dd";
  if (text.size() != layout.size()) return std::nullopt;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (layout[i] == 'd' ? !digit : text[i] != layout[i]) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count) {
    return std::stoi(text.substr(at, count));
  };
  const DateTime t{number(0, 4),  number(5, 2),  number(8, 2),
                   number(11, 2), number(14, 2), number(17, 2)};
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12) return std::nullopt;
  const int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  if (t.day < 1 || t.day > days || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

DateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> file;
  std::optional<DateTime> now;
  bool raw = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--raw") {
      raw = true;
    } else if (word == "--now") {
      if (i + 1 >= args.size()) {
        err << "morva: --now needs a value\n";
        return 2;
      }
      now = ParseNow(args[++i]);
      if (!now) {
        err << "morva: --now wants \"YYYY-MM-DD HH:MM:SS\", not \"" << args[i] << "\"\n";
        return 2;
      }
    } else if (word.size() > 1 && word[0] == '-') {
      err << "morva: unknown option " << word << "\n";
      return 2;
    } else if (!file) {
      file = word;
    } else {
      err << "morva: report takes one design file, not also " << word << "\n";
      return 2;
    }
  }
  if (!file) {
    err << "morva: usage: morva report FILE [--now \"YYYY-MM-DD HH:MM:SS\"] [--raw]\n";
    return 2;
  }

  DesignRecord record;
  DesignFlags flags;
  MemoryPrinterChannel printer;
  try {
    ReadDesignFile(record, flags, *file);
    RunPlotAnalysis(record, flags, false);
    PrintDocumentation(record, printer, now ? *now : LocalNow());
  } catch (const RunError& failure) {
    err << BatchErrorLine(failure.code) << "\n";
    return 3;
  }
  out << (raw ? printer.bytes : DocumentationText(printer.bytes));
  return 0;
}

}  // namespace morva
