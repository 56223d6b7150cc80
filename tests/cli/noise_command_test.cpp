// `morva noise`: the output noise of a design given as analyze or a design
// file takes it, the least-jitter bandwidth of one given as synthesize
// takes it, the picture and the table, and the bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/engine_options.h"
#include "design/loop_noise.h"
#include "files/noise_profile_file.h"
#include "platform/palette.h"
#include "plots/design_runs.h"
#include "plots/noise_optimum.h"
#include "support/cli_support.h"
#include "support/png_picture.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::Args;
using testing::Call;
using testing::Result;
using testing::With;

// Runs the noise command through Call and checks its JSON, picture, table and messages. The
// expected figures are computed again here by LoopOutputNoise and DesignNoiseAt, from a
// DesignRecord filled with the same values that the command gets as options. Both sides read the
// same two example profiles, so a change to those files moves both together, except where a test
// states a figure outright. Bad options and profiles must end with status 2, an output that cannot
// be written with status 3.
const std::string kReference = std::string(MORVA_SOURCE_DIR) + "/data/example-reference-noise.txt";
const std::string kVco = std::string(MORVA_SOURCE_DIR) + "/data/example-vco-noise.txt";
const Args kProfiles = {"--ref-noise", kReference, "--vco-noise", kVco};

// std::get throws when the read gave something other than a profile, so an unreadable example file
// stops the test instead of passing on an empty profile.
NoiseProfile Profile(const std::string& path) {
  return std::get<NoiseProfile>(ReadNoiseProfile(path));
}

// The worked example as old design entry analyses it.
DesignRecord WorkedExample() {
  // These values must stay those of StandardDesign("active", "1"), since the figures found from
  // this record are compared with the command's for exact equality.
  EngineOptions o;
  o.loop_type = kActiveLoop;
  o.detector_type = 1;
  o.R1 = 15000;
  o.C1 = 0.047e-6;
  o.R2 = 1000;
  o.KV_hz_per_v = 5000000;
  o.KD = 0.796;
  o.KA = 10;
  o.KO = 100000;
  o.N = 400;
  o.FR = 500000;
  DesignRecord r;
  // The inputs go in first; RunOldDesign then works on the same record and adds the results the
  // noise calculation needs.
  StoreInputs(o, r);
  DesignFlags flags;
  RunOldDesign(r, flags);
  return r;
}

TEST(NoiseCommand, TheWorkedExampleWithTheExampleProfiles) {
  const nlohmann::json j = testing::Parsed(
      Call("noise", With(With(testing::StandardDesign("active", "1"), kProfiles), {"--json"})));
  const NoiseProfile ref = Profile(kReference);
  const NoiseProfile vco = Profile(kVco);
  // The sources are passed as addresses, so both profiles are locals that outlive the call. The
  // command got no band; 10 Hz to 250 kHz is what it reports below, the upper edge being half the
  // FR of 500 kHz.
  const auto n = LoopOutputNoise(WorkedExample(), {&ref, &vco, std::nullopt}, 10, 250e3);
  ASSERT_TRUE(n);
  // Exact equality holds only if the JSON text keeps enough digits to give the same float back.
  EXPECT_EQ(j["jitter_s"].get<float>(), n->figures.jitter_s);
  EXPECT_EQ(j["phase_rms_deg"].get<float>(), n->figures.phase_rms_deg);
  EXPECT_EQ(j["integrated_dbc"].get<float>(), n->figures.integrated_dbc);
  // The carrier is N times FR: 400 * 500000 = 200000000 Hz.
  EXPECT_EQ(j["carrier_hz"], 200000000);
  EXPECT_EQ(j["from_hz"], 10);
  EXPECT_EQ(j["to_hz"], 250000);
  const double shares = j["contributions"]["reference"]["share_percent"].get<double>() +
                        j["contributions"]["vco"]["share_percent"].get<double>();
  EXPECT_NEAR(shares, 100, 1e-4);
  // A source that was not given is null, both here and in the rows of the output, and not a zero
  // that could be read as a level.
  EXPECT_TRUE(j["contributions"]["floor"].is_null());
  EXPECT_EQ(j["notes"].size(), 0u);
  // Steps of at most a twentieth of a decade over 4.4 decades: 88 of
  // them, both edges included.
  ASSERT_EQ(j["output"].size(), 89u);
  EXPECT_EQ(j["output"][0]["offset_hz"], 10);
  EXPECT_TRUE(j["output"][0]["floor_dbc_per_hz"].is_null());
  EXPECT_FALSE(j.contains("optimum_bw_hz"));
}

TEST(NoiseCommand, TheOptimumBandwidthHasTheLeastJitterNearIt) {
  const Args wanted = testing::WantedLoop("active");
  const nlohmann::json j =
      testing::Parsed(Call("noise", With(With(wanted, kProfiles), {"--optimum", "--json"})));
  const float bw = j["optimum_bw_hz"].get<float>();
  const float jitter = j["optimum_jitter_s"].get<float>();
  // Strictly less, so the 10 kHz asked for must not itself be the optimum.
  EXPECT_LT(jitter, j["jitter_s"].get<float>());
  EXPECT_EQ(j["optimum_R2"], 1000);
  EXPECT_EQ(j["design"]["BW"].get<float>(), 10000) << "the bandwidth given, synthesised";

  // Its neighbours a few percent away, designed as synthesize designs them,
  // have more jitter; the design itself has the figures printed.
  EngineOptions o;
  // BW and DF are inputs here and R1, C1 and R2 stay unset: DesignNoiseAt finds the parts for each
  // bandwidth it is given and returns them in its record.
  o.command = EngineCommand::Synthesize;
  o.loop_type = kActiveLoop;
  o.detector_type = 1;
  o.BW = 10000;
  o.DF = 0.707;
  o.KV_hz_per_v = 5000000;
  o.KD = 0.796;
  o.KA = 10;
  o.KO = 100000;
  o.N = 400;
  o.FR = 500000;
  DesignRecord inputs;
  StoreInputs(o, inputs);
  const NoiseProfile ref = Profile(kReference);
  const NoiseProfile vco = Profile(kVco);
  const NoiseSources sources{&ref, &vco, std::nullopt};
  // Close to a minimum the jitter grows with about the square of the distance, so a much smaller
  // step than three percent could vanish in float rounding.
  for (double factor : {0.97, 1.03}) {
    const auto d = DesignNoiseAt(inputs, bw * factor, 1000, false, sources, 10, 250e3);
    ASSERT_TRUE(d);
    EXPECT_GT(d->noise.figures.jitter_s, jitter) << factor;
  }
  const auto best = DesignNoiseAt(inputs, bw, 1000, false, sources, 10, 250e3);
  ASSERT_TRUE(best);
  // The bandwidth has been through the JSON text as a float, so the design is computed anew from a
  // rounded value and agrees closely, not bit for bit.
  EXPECT_NEAR(best->noise.figures.jitter_s / jitter, 1, 1e-6);
  EXPECT_NEAR(best->record.R1 / j["optimum_R1"].get<float>(), 1, 1e-6);
  // The ratio is compared because a capacitance such as 0.047e-6 is itself smaller than 1e-6, and
  // a plain difference would pass for almost any value.
  EXPECT_NEAR(best->record.C1 / j["optimum_C1"].get<float>(), 1, 1e-6);
}

TEST(NoiseCommand, APictureInTheMannerOfTheBodePlotAndATable) {
  testing::TempDir dir;
  const std::string png = (dir.path() / "noise.png").string();
  const std::string csv = (dir.path() / "noise.csv").string();
  const Args design = With(testing::StandardDesign("active", "1"), kProfiles);
  // The ending of the name chooses the kind of output: .png here, .csv further down.
  ASSERT_EQ(Call("noise", With(design, {"-o", png})).status, 0);
  const std::string bode = (dir.path() / "bode.png").string();
  ASSERT_EQ(Call("plot", With({"bode"}, With(testing::StandardDesign("active", "1"), {"-o", bode})))
                .status,
            0);
  std::string error;
  const testing::Picture noise_picture = testing::ReadPicture(png, error);
  const testing::Picture bode_picture = testing::ReadPicture(bode, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(noise_picture.width, 640u);
  EXPECT_EQ(noise_picture.height, 350u);
  // The same frame around the same plot rectangle, and the same title in
  // the same font and place.
  const auto pixel = [](const testing::Picture& p, int x, int y) {
    // Three bytes a pixel, rows without padding: x = 79, y = 34 in a picture 640 wide starts at
    // (34 * 640 + 79) * 3 = 65517.
    const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return (p.rgb[at] << 16) | (p.rgb[at + 1] << 8) | p.rgb[at + 2];
  };
  // Columns 79 and 561 are the sides of the frame; the plot inside them spans columns 80 to 560
  // and rows 35 to 287, which the count of white pixels below uses.
  for (int y = 34; y <= 288; ++y) {
    EXPECT_EQ(pixel(noise_picture, 79, y), pixel(bode_picture, 79, y)) << y;
    EXPECT_EQ(pixel(noise_picture, 561, y), pixel(bode_picture, 561, y)) << y;
  }
  // The title is compared in character cells 8 pixels wide and 14 high: columns 13 to 29 of the
  // second text row, that is x from 104 to 239.
  for (int y = 14; y < 28; ++y) {
    for (int x = 13 * 8; x < 30 * 8; ++x) {
      EXPECT_EQ(pixel(noise_picture, x, y), pixel(bode_picture, x, y)) << x << "," << y;
    }
  }
  // The total is drawn in bright white inside the plot.
  int white = 0;
  for (int y = 35; y <= 287; ++y) {
    // The comparison adds 0 or 1. One white pixel in each of the 481 columns would make 481, so
    // the limit of 300 still passes a curve that leaves the plot for part of its width.
    for (int x = 80; x <= 560; ++x) white += pixel(noise_picture, x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 300);

  ASSERT_EQ(Call("noise", With(design, {"-o", csv, "--floor", "-150"})).status, 0);
  std::istringstream lines(testing::ReadFile(csv));
  std::string line;
  std::getline(lines, line);
  // rfind from position 0 can match only at the start of the line, which makes this a test of the
  // prefix; the rest of the line is left open.
  EXPECT_EQ(line.rfind("# MORVA output phase noise, active loop: BW 9709.66 Hz", 0), 0u) << line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "offset_hz,reference_dbc_per_hz,vco_dbc_per_hz,floor_dbc_per_hz,total_dbc_per_hz");
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  // The comment and the column names were read above, so only samples are counted: log10(250000 /
  // 10) is about 4.398, times 20 gives 87.96, hence 88 steps and 89 rows.
  EXPECT_EQ(rows, 89);
}

TEST(NoiseCommand, ADesignFileAndABandCutToTheProfiles) {
  testing::TempDir dir;
  const std::string name = (dir.path() / "LOOP").string();
  ASSERT_EQ(Call("analyze", With(testing::StandardDesign("active", "1"), {"--save", name})).status,
            0);
  const Result r = Call("noise", {"--file", name, "--ref-noise", kReference, "--vco-noise", kVco,
                                  "--to", "1E8", "--json"});
  const nlohmann::json j = testing::Parsed(r);
  // The 100 MHz asked for is cut, not refused, because part of the band lies within the profiles.
  // The note goes to the standard error, so the JSON stays readable.
  EXPECT_EQ(j["to_hz"], 1000000);
  EXPECT_EQ(r.err,
            "morva noise: note: the band is cut to 10 Hz to 1 MHz, the range of the reference "
            "profile\n");
}

// Profiles at the corners of the offsets and levels a file may hold give
// finite figures through the loop over their whole range.
TEST(NoiseCommand, ProfilesAtTheBoundsGiveFiniteFigures) {
  testing::TempDir dir;
  const std::string p = (dir.path() / "corner.txt").string();
  // The last text puts an 800 dB jump between two neighbouring doubles, the steepest slope that
  // rising offsets allow.
  for (const char* text :
       {"1e-9 300\n1e15 300\n", "1e-9 -500\n1e15 -500\n", "1e-9 300\n1e15 -500\n",
        "1e-9 -500\n1e15 300\n", "1e-9 -500\n1.0000000000000002e-9 300\n1e15 -500\n"}) {
    testing::WriteFile(p, text);
    // One file serves as both profiles and the floor is at 300 too, over the full 24 decades, so
    // the extremes of the sources meet in one sum.
    const Result r = Call("noise", With(testing::StandardDesign("active", "1"),
                                        {"--ref-noise", p, "--vco-noise", p, "--from", "1E-9",
                                         "--to", "1E15", "--floor", "300", "--json"}));
    ASSERT_EQ(r.status, 0) << text << r.err;
    const nlohmann::json j = testing::Parsed(r);
    // A level of 300 is a power ratio of 1e30, and over 1e15 Hz that makes 1e45. This is beyond
    // the largest float, about 3.4e38, so the sum needs a wider type.
    EXPECT_TRUE(std::isfinite(j["jitter_s"].get<double>())) << text;
    EXPECT_GT(j["jitter_s"].get<double>(), 0) << text;
  }
}

TEST(NoiseCommand, BadInputIsOneLineAndStatus2) {
  testing::TempDir dir;
  const std::string bad = (dir.path() / "bad.txt").string();
  // Offsets must rise strictly, so the repeated 20 is refused, and the message counts lines from
  // 1.
  testing::WriteFile(bad, "10 -100\n20 -110\n20 -120\n");
  const std::string tiny = (dir.path() / "tiny.txt").string();
  testing::WriteFile(tiny, "1e-300 300\n1000 -100\n");
  const Args design = testing::StandardDesign("active", "1");
  const Args wanted = testing::WantedLoop("active");
  // The lines are kept without the "morva noise: " in front and the line end; the loop adds both,
  // so the whole error text is compared.
  const struct {
    Args args;
    std::string line;
  } cases[] = {
      {kProfiles, "missing option --file or --loop"},
      {With(design, {}), "wants at least one of --ref-noise, --vco-noise and --floor"},
      {With(design, {"--ref-noise", bad}),
       bad + " line 3: the offset 20 Hz does not rise above 20 Hz of the point before"},
      {With(design, {"--vco-noise", tiny}),
       tiny + " line 1: the offset 1e-300 Hz lies outside 1e-9 Hz to 1e15 Hz"},
      {With(With(design, kProfiles), {"--bw", "1000"}), "option --bw goes with --optimum"},
      {With(With(wanted, kProfiles), {"--optimum", "--r1", "1000"}),
       "option --r1 goes without --optimum"},
      {With(With(design, kProfiles), {"--adjust-gains"}),
       "option --adjust-gains goes with --optimum"},
      {With(kProfiles, {"--file", "X", "--r1", "1"}), "option --file goes without --r1"},
      {With(With(design, kProfiles), {"--from", "1E3", "--to", "10"}),
       "option --from wants a frequency below --to"},
      // A band beyond the offsets a profile may hold, where the loop's
      // response itself overflows: refused, with a floor alone too.
      {With(design, {"--floor", "-150", "--to", "1E100"}),
       "option --to wants a frequency from 1e-9 Hz to 1e15 Hz"},
      {With(design, {"--floor", "300", "--to", "1.0000000000000002E15"}),
       "option --to wants a frequency from 1e-9 Hz to 1e15 Hz"},
      {With(design, {"--floor", "-150", "--from", "9.999999999999999E-10"}),
       "option --from wants a frequency from 1e-9 Hz to 1e15 Hz"},
      {With(With(design, kProfiles), {"--from", "1E-300"}),
       "option --from wants a frequency from 1e-9 Hz to 1e15 Hz"},
      {With(With(design, kProfiles), {"--from", "2E6", "--to", "3E6"}),
       "the band 2 MHz to 3 MHz lies outside the profiles"},
      {With(With(design, kProfiles), {"-o", "noise.gif"}),
       "option -o wants a file name ending in .png or .csv, not \"noise.gif\""},
  };
  for (const auto& c : cases) {
    const Result r = Call("noise", c.args);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "morva noise: " + c.line + "\n");
  }
}

// A file that cannot be written is a run-time failure, as for morva plot,
// and nothing is printed.
TEST(NoiseCommand, AnOutputThatCannotBeWrittenIsARunTimeFailure) {
  testing::TempDir dir;
  const std::string png = (dir.path() / "none" / "noise.png").string();
  const Result r =
      Call("noise", With(With(testing::StandardDesign("active", "1"), kProfiles), {"-o", png}));
  // Status 3 sets this apart from the 2 of bad input, and the message starts with "morva:" alone,
  // without the name of the command.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "morva: error 76: Path not Found\n");
}

}  // namespace
}  // namespace morva
