/*
 * Turns the words of a design's options into a design record in two steps. AddEngineOptions walks
 * one table of number options and registers those the command uses, each bound to its 64-bit field
 * of an EngineOptions. After the parse, StoreInputs rounds these fields into the 32-bit record,
 * with the conversions the record's units need. The two are tied by `command`, which the first
 * sets and the second reads to choose between components and wanted loop figures.
 */
#include "cli/engine_options.h"

#include <CLI/CLI.hpp>

#include "app/options.h"
#include "cli/batch_command.h"
#include "design/checked_math.h"
#include "design/typed_values.h"

namespace morva {
namespace {

// None leaves the option off the command altogether, so typing it there is an error. Optional adds
// it with the default that EngineOptions holds, and Required also puts it on the list of needed
// options.
enum class Use { None, Optional, Required };

// The pointer to member lets one constant table serve every EngineOptions object; it is joined to
// a particular object only when the option is added.
struct NumberOption {
  const char* name;
  double EngineOptions::*field;
  Use analyze;
  Use synthesize;
  const char* unit;
  const char* help;
};

// R2 is a component for analyze; synthesize takes 1000 ohms unless told.
constexpr NumberOption kNumberOptions[] = {
    {"--detector", &EngineOptions::detector_type, Use::Required, Use::Required, "1..6",
     "The phase detector: 1 analog sinewave, 2 analog triangular, 3 analog sawtooth, "
     "4 EX-OR, 5 JK flip-flop P/F, 6 tri-state P/F"},
    {"--r1", &EngineOptions::R1, Use::Required, Use::None, "OHMS", "The filter resistor R1"},
    {"--c1", &EngineOptions::C1, Use::Required, Use::None, "FARADS", "The filter capacitor C1"},
    {"--r2", &EngineOptions::R2, Use::Required, Use::Optional, "OHMS", "The filter resistor R2"},
    {"--bw", &EngineOptions::BW, Use::None, Use::Required, "HZ", "The wanted 3 dB loop bandwidth"},
    {"--df", &EngineOptions::DF, Use::None, Use::Required, "RATIO", "The wanted damping factor"},
    {"--kv", &EngineOptions::KV_hz_per_v, Use::Required, Use::Required, "HZ_PER_V",
     "The VCO tuning sensitivity"},
    {"--kd", &EngineOptions::KD, Use::Required, Use::Required, "V_PER_RAD",
     "The phase-detector sensitivity"},
    {"--ka", &EngineOptions::KA, Use::Required, Use::Required, "RATIO",
     "The gain after the detector"},
    {"--ko", &EngineOptions::KO, Use::Optional, Use::Optional, "RATIO",
     "The op-amp open-loop gain (1 by default; the passive loop has none)"},
    {"--n", &EngineOptions::N, Use::Required, Use::Required, "RATIO", "The frequency division"},
    {"--fr", &EngineOptions::FR, Use::Required, Use::Required, "HZ", "The reference frequency"},
};

}  // namespace

std::vector<CLI::Option*> AddEngineOptions(CLI::App& app, EngineOptions& options,
                                           EngineCommand command, bool required) {
  // StoreInputs later branches on this, so the record is filled for the same command whose options
  // were registered.
  options.command = command;
  std::vector<CLI::Option*> needed;
  CLI::Option* loop =
      app.add_option_function<std::string>(
             "--loop",
             [&options](const std::string& word) {
               // The check below runs before this callback, so only the two valid words arrive and
               // anything but "passive" means active. If the option is left out, the field keeps
               // its default, active.
               options.loop_type = word == "passive" ? kPassiveLoop : kActiveLoop;
             },
             "The loop: active (Type II, op-amp integrator) or passive (Type I, lag-lead)")
          ->type_name("active|passive")
          ->check(CLI::Validator(
              [](std::string& word) -> std::string {
                // An empty string tells the parser that the word passed; any other text is the
                // complaint.
                if (word == "active" || word == "passive") return {};
                return "wants active or passive, not \"" + word + "\"";
              },
              ""));
  needed.push_back(loop);
  for (const NumberOption& number : kNumberOptions) {
    const Use use = command == EngineCommand::Analyze ? number.analyze : number.synthesize;
    if (use == Use::None) continue;
    // Synthesize takes R2 as the R2 selection does.
    const std::string help = use == Use::Optional && number.field == &EngineOptions::R2
                                 ? "The filter resistor R2, as chosen in the R2 selection (1000 "
                                   "by default)"
                                 : number.help;
    // The option writes straight into the field through this reference, so a field whose option is
    // not typed keeps its initial value, such as 1 for KO.
    CLI::Option* option =
        AddNumberOption(app, number.name, options.*(number.field), help, number.unit);
    // The detector kinds are numbered 1 to 6; a design file may hold any
    // number, a typed option only one of them.
    if (number.field == &EngineOptions::detector_type) option->check(WholeNumberCheck(1, 6));
    if (use == Use::Required) needed.push_back(option);
  }
  // With `required` false the parser accepts a command line that lacks these options, and the
  // caller can use the returned list to see which of them were given.
  if (required) {
    for (CLI::Option* option : needed) option->required();
  }
  return needed;
}

void StoreInputs(const EngineOptions& o, DesignRecord& r) {
  using checked::Store;
  // The loop type is a 32-bit float already, one of two constants, and needs no rounding.
  r.loop_type = o.loop_type;
  r.detector_type = Store(o.detector_type);
  // KV is rounded to 32 bits while still in Hz/V and converted after that; converting first could
  // give a different last digit.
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
    // BW must be stored before W3, which is worked out from the rounded value in the record and
    // not from the typed 64-bit one. In the analyze branch above, BW, W3 and DF of the record are
    // left untouched.
    r.BW = Store(o.BW);
    r.W3 = AngularBandwidth(r.BW);
    r.DF = Store(o.DF);
  }
}

}  // namespace morva
