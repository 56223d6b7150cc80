#include "cli/engine_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>

#include "design/checked_math.h"
#include "design/typed_values.h"

namespace morva {
namespace {

enum class Use { None, Optional, Required };

struct NumberOption {
  const char* name;
  double EngineOptions::*field;
  Use analyze;
  Use synthesize;
};

// R2 is a component for analyze; synthesize takes 1000 ohms unless told.
constexpr NumberOption kNumberOptions[] = {
    {"--detector", &EngineOptions::detector_type, Use::Required, Use::Required},
    {"--r1", &EngineOptions::R1, Use::Required, Use::None},
    {"--c1", &EngineOptions::C1, Use::Required, Use::None},
    {"--r2", &EngineOptions::R2, Use::Required, Use::Optional},
    {"--bw", &EngineOptions::BW, Use::None, Use::Required},
    {"--df", &EngineOptions::DF, Use::None, Use::Required},
    {"--kv", &EngineOptions::KV_hz_per_v, Use::Required, Use::Required},
    {"--kd", &EngineOptions::KD, Use::Required, Use::Required},
    {"--ka", &EngineOptions::KA, Use::Required, Use::Required},
    {"--ko", &EngineOptions::KO, Use::Optional, Use::Optional},
    {"--n", &EngineOptions::N, Use::Required, Use::Required},
    {"--fr", &EngineOptions::FR, Use::Required, Use::Required},
};

Use UseIn(const NumberOption& option, EngineCommand command) {
  return command == EngineCommand::Analyze ? option.analyze : option.synthesize;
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

}  // namespace

std::optional<EngineOptions> ParseEngineOptions(EngineCommand command,
                                                const std::vector<std::string>& args,
                                                std::ostream& err) {
  EngineOptions options;
  options.command = command;
  std::set<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--json") {
      options.json = true;
      continue;
    }
    if (word == "--adjust-gains" && command == EngineCommand::Synthesize) {
      options.adjust_gains = true;
      continue;
    }
    const NumberOption* number = nullptr;
    for (const NumberOption& option : kNumberOptions) {
      if (word == option.name && UseIn(option, command) != Use::None) number = &option;
    }
    const bool takes_value = number != nullptr || word == "--loop" || word == "--save";
    if (!takes_value) {
      err << "morva: unknown option " << word << "\n";
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      err << "morva: option " << word << " needs a value\n";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    given.insert(word);
    if (word == "--loop") {
      if (value == "active") {
        options.loop_type = kActiveLoop;
      } else if (value == "passive") {
        options.loop_type = kPassiveLoop;
      } else {
        err << "morva: option --loop: '" << value << "' is not active or passive\n";
        return std::nullopt;
      }
    } else if (word == "--save") {
      options.save_name = value;
    } else {
      const std::optional<double> parsed = ParseNumber(value);
      if (!parsed) {
        err << "morva: option " << word << ": '" << value << "' is not a number\n";
        return std::nullopt;
      }
      options.*(number->field) = *parsed;
    }
  }
  if (!given.contains("--loop")) {
    err << "morva: missing option --loop\n";
    return std::nullopt;
  }
  for (const NumberOption& option : kNumberOptions) {
    if (UseIn(option, command) == Use::Required && !given.contains(option.name)) {
      err << "morva: missing option " << option.name << "\n";
      return std::nullopt;
    }
  }
  return options;
}

void StoreInputs(const EngineOptions& o, DesignRecord& r) {
  using checked::Store;
  r.loop_type = o.loop_type;
  r.detector_type = Store(o.detector_type);
  r.KV = KVFromTyped(Store(o.KV_hz_per_v));
  r.KD = Store(o.KD);
  r.KA = Store(o.KA);
  r.KO = Store(o.KO);
  r.N = Store(o.N);
  r.FR = Store(o.FR);
  r.R2 = Store(o.R2);
  if (o.command == EngineCommand::Analyze) {
    r.R1 = Store(o.R1);
    r.C1 = Store(o.C1);
  } else {
    r.BW = Store(o.BW);
    r.W3 = AngularBandwidth(r.BW);
    r.DF = Store(o.DF);
  }
}

}  // namespace morva
