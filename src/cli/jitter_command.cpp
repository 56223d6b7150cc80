// `morva jitter`: the integrated phase noise, RMS phase and RMS jitter of a
// measured phase-noise profile.

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/batch_command.h"
#include "cli/engine_output.h"
#include "cli/noise_words.h"
#include "design/phase_noise.h"
#include "files/noise_profile_file.h"
#include "platform/run_error.h"

namespace morva {

namespace {

using Json = nlohmann::ordered_json;

// AddJitterCommand binds the command-line options to these fields, and RunJitter reads them after
// the parse. An edge left empty means the profile's own first or last offset, which is unknown
// until the file has been read.
struct JitterOptions {
  std::string profile;
  double carrier_hz = 0;
  std::optional<double> from_hz;
  std::optional<double> to_hz;
  bool json = false;
};

int RunJitter(const JitterOptions& o, const CLI::App& app, std::ostream& out, std::ostream& err) {
  // Written as a negated comparison so that NaN is refused too; `carrier_hz <= 0` would let it
  // through to the jitter formula, which divides by the carrier.
  if (!(o.carrier_hz > 0))
    return BadInput(err, app, "option --carrier wants a frequency above 0 Hz");
  // The band is checked before the file is opened, so a bad band is reported even when the profile
  // cannot be read.
  if (const auto problem = BandProblem(o.from_hz, o.to_hz)) return BadInput(err, app, *problem);
  const auto read = ReadNoiseProfile(o.profile);
  if (const auto* problem = std::get_if<ProfileFileProblem>(&read)) {
    return BadInput(err, app, ProfileProblemText(o.profile, *problem));
  }
  // This reference points into the variant `read`, which therefore has to stay alive and unchanged
  // until the output is written.
  const NoiseProfile& profile = std::get<NoiseProfile>(read);
  const double from = o.from_hz.value_or(ProfileStart(profile));
  const double to = o.to_hz.value_or(ProfileEnd(profile));
  try {
    const std::optional<ProfileJitter> j = JitterOfProfile(profile, o.carrier_hz, from, to);
    // An empty result means that band and profile do not overlap. A partial overlap is no error:
    // the band is cut and `cut` asks for a note.
    if (!j) {
      return BadInput(err, app,
                      "the band " + HertzText(from) + " to " + HertzText(to) +
                          " lies outside the profile's " + HertzText(ProfileStart(profile)) +
                          " to " + HertzText(ProfileEnd(profile)));
    }
    std::vector<std::string> notes;
    if (j->cut) notes.push_back(CutNote("the profile", j->from_hz, j->to_hz));
    if (o.json) {
      Json json;
      json["profile"] = o.profile;
      json["points"] = profile.offset_hz.size();
      json["carrier_hz"] = o.carrier_hz;
      // These are the edges really integrated, not those asked for. With a profile from 100 Hz to
      // 1 MHz, a request of 10 Hz to 1 MHz is reported as starting at 100 Hz.
      json["from_hz"] = j->from_hz;
      json["to_hz"] = j->to_hz;
      AddJitterJson(json, j->figures);
      json["notes"] = notes;
      out << json.dump() << "\n";
    } else {
      out << "Profile      " << o.profile << ", " << profile.offset_hz.size() << " points, "
          << HertzText(ProfileStart(profile)) << " to " << HertzText(ProfileEnd(profile)) << "\n";
      out << "Carrier      " << HertzText(o.carrier_hz) << "\n";
      out << "Band         " << HertzText(j->from_hz) << " to " << HertzText(j->to_hz) << "\n";
      WriteJitterLines(out, j->figures);
    }
    // Notes go to `err` in both modes, so `out` holds nothing but the one JSON object under
    // --json; there they are repeated in its "notes" array, which is empty when nothing was cut.
    for (const std::string& note : notes) err << "morva jitter: note: " << note << "\n";
  } catch (const RunError& failure) {
    return RunTimeFailure(err, failure.code);
  }
  return 0;
}

}  // namespace

BatchCommand AddJitterCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "jitter",
      "Integrate a measured phase-noise profile over a band: the integrated phase noise, the "
      "RMS phase and the RMS jitter at a carrier");
  app->footer(
      "FILE holds one point a line: the offset in Hz and L(f) in dBc/Hz, separated by\n"
      "a comma, tabs or blanks; \"#\" starts a comment. Offsets rise; between two\n"
      "points the profile is a power law (straight in dB against log offset), each\n"
      "piece integrated in closed form. The profile is not extended beyond its\n"
      "points: a band reaching further is cut to it, with a note. Single-sideband\n"
      "convention: the RMS phase is sqrt(2 * integral of L(f) df), the jitter the\n"
      "RMS phase over 2*PI*carrier; the integrated phase noise is 10*log10 of the\n"
      "integral, in dBc.\n"
      "\n"
      "Example:\n"
      "  morva jitter --profile vco.txt --carrier 200E6 --from 1000 --to 1E6\n");
  // The options write through references into this object after this function has returned. The
  // returned function shares ownership of it, so the BatchCommand has to be kept until the parse
  // is over, and run only after it.
  auto o = std::make_shared<JitterOptions>();
  app->add_option("--profile", o->profile, "The phase-noise profile file")
      ->type_name("FILE")
      ->required();
  AddNumberOption(*app, "--carrier", o->carrier_hz, "The carrier frequency", "HZ")->required();
  AddOptionalNumber(*app, "--from", o->from_hz,
                    "The lower edge of the band (the profile's first offset by default)", "HZ");
  AddOptionalNumber(*app, "--to", o->to_hz,
                    "The upper edge of the band (the profile's last offset by default)", "HZ");
  app->add_flag("--json", o->json, "Print one JSON object instead of the lines");
  return {app,
          [o, app](std::ostream& out, std::ostream& err) { return RunJitter(*o, *app, out, err); }};
}

}  // namespace morva
