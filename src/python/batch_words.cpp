#include "python/batch_words.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "cli/commands.h"

namespace morva::python {

std::string NumberWord(double value) {
  if (std::isnan(value)) return "nan";
  // A whole number as its digits, as a whole-number option wants it.
  if (std::fabs(value) < 0x1p53 && value == std::floor(value) &&
      !(value == 0 && std::signbit(value))) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

CommandResult RunCommand(const std::vector<std::string>& words) {
  std::ostringstream out;
  std::ostringstream err;
  CommandResult result;
  // The words always name a command, so the window is never asked for.
  result.status = RunCommandLine(words, out, err, [](const CommandLine&) { return 2; });
  result.output = out.str();
  std::string problem = err.str();
  while (!problem.empty() && problem.back() == '\n') problem.pop_back();
  // A command's failure line, "morva: error N: MESSAGE", names its number.
  constexpr std::string_view kFailure = "morva: error ";
  if (result.status == 3 && problem.starts_with(kFailure)) {
    result.error_code = std::atoi(problem.c_str() + kFailure.size());
  }
  result.problem = std::move(problem);
  return result;
}

std::optional<std::string> RefusalOf(const std::vector<std::string>& words) {
  CommandResult result = RunCommand(words);
  if (result.status == 2) return std::move(result.problem);
  return std::nullopt;
}

}  // namespace morva::python
