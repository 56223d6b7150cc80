#include "cli/batch_command.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "app/options.h"
#include "cli/engine_errors.h"
#include "platform/control_bytes.h"
#include "platform/run_error.h"

namespace morva {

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
