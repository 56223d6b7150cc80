#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "design/design_record.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// The options of `morva analyze` and `morva synthesize`, which the commands
// built on the same design roads (tolerance, plot) take too. Values are kept
// as typed (64-bit, KV in Hz/V); StoreInputs rounds them into the record as
// the entry screens do. Any number is accepted, zero and negative ones
// included, as a design file can hold them.
namespace morva {

enum class EngineCommand { Analyze, Synthesize };

struct EngineOptions {
  EngineCommand command = EngineCommand::Analyze;
  float loop_type = kActiveLoop;
  double detector_type = 1;
  // analyze: the components. synthesize: R2 only (1000 ohms by default).
  double R1 = 0;
  double C1 = 0;
  double R2 = 1000;
  // synthesize: the wanted loop.
  double BW = 0;
  double DF = 0;
  double KV_hz_per_v = 0;
  double KD = 0;
  double KA = 0;
  double KO = 1;
  double N = 0;
  double FR = 0;
  bool adjust_gains = false;  // synthesize only
  bool json = false;
  std::optional<std::string> save_name;
};

// Adds the design options of `command` to `app`, which puts their values
// into `options` as it parses (`options` must outlive the parse). Gives the
// options a design needs; they are marked required unless `required` is
// false, for a command that can take its design from elsewhere. --json and
// --save are left to the command.
std::vector<CLI::Option*> AddEngineOptions(CLI::App& app, EngineOptions& options,
                                           EngineCommand command, bool required = true);

// Puts the inputs into the record as new or old design entry stores them
// (KV times 2*PI, W3 = 2*PI*BW for synthesize). A value too large for 32
// bits raises error 6.
void StoreInputs(const EngineOptions& options, DesignRecord& record);

}  // namespace morva
