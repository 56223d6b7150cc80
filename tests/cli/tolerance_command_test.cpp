// `morva tolerance`: the spread of the figures of a loop whose parts lie
// within their tolerances.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli_support.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using nlohmann::json;
using testing::Args;
using testing::Call;
using testing::Parsed;
using testing::Result;
using testing::StandardDesign;
using testing::With;

Result Tolerance(const Args& args) {
  return Call("tolerance", args);
}

Result Analyze(const Args& args) {
  return Call("analyze", args);
}

Args Design(const std::string& loop, const std::string& detector) {
  return StandardDesign(loop, detector);
}

// Each name must be a key both of the "figures" object of `tolerance --json` and at the top level
// of `analyze --json`, because the first test looks it up in the two with at(), which throws on a
// missing key.
constexpr const char* kFigures[] = {
    "F3",           "DF", "FN", "FX", "PhaseMargin",   "GainMarginLO",
    "GainMarginHI", "FL", "FP", "FT", "RefSuppression"};

// With R and C spread by 0 %, and KV and KD left at their default of 0, each of the 50 designs is
// the nominal one. The minimum, the percentiles and the maximum must then all be the value that
// analyze gives.
TEST(ToleranceCommand, ZeroTolerancesGiveTheFiguresOfAnalyze) {
  for (const auto& [loop, detector] :
       {std::pair{"active", "1"}, std::pair{"active", "6"}, std::pair{"passive", "5"}}) {
    SCOPED_TRACE(std::string(loop) + " " + detector);
    const json spread = Parsed(Tolerance(With(
        Design(loop, detector), {"--r-tol", "0", "--c-tol", "0", "--samples", "50", "--json"})));
    const json analysed = Parsed(Analyze(With(Design(loop, detector), {"--json"})));
    EXPECT_EQ(spread.at("analysed"), 50);
    EXPECT_EQ(spread.at("pull_in_failures"), 0);
    EXPECT_EQ(spread.at("run_time_errors"), json::array());
    for (const char* figure : kFigures) {
      const json& f = spread.at("figures").at(figure);
      for (const char* column : {"nominal", "min", "p1", "median", "p99", "max"}) {
        // This compares exactly, with no margin, so a difference in the last digit between the two
        // commands fails here.
        EXPECT_EQ(f.at(column), analysed.at(figure)) << figure << " " << column;
      }
    }
  }
}

// The same seed gives the same output, on every build: the printed digits
// of this seed are pinned.
TEST(ToleranceCommand, AFixedSeedGivesTheseDigits) {
  // No --samples is given: the run that adds 10000 explicitly must print the same text, which pins
  // the default.
  const Args args = With(Design("active", "1"), {"--r-tol", "1", "--c-tol", "5", "--seed", "1"});
  const Result first = Tolerance(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Tolerance(args).out, first.out);
  EXPECT_EQ(Tolerance(With(args, {"--samples", "10000"})).out, first.out) << "10000 by default";
  // Adjacent literals join, so the header with its tolerances and column titles is one piece. Each
  // piece is searched for on its own, spaces included, so a change of column width fails as well
  // as a change of digits.
  for (const char* line : {
           "Active loop, detector 1: 10000 designs, seed 1\n"
           "Tolerances: R +/-1 %, C +/-5 %, KV +/-0 %, KD +/-0 %\n\n"
           "                            Nominal          Min      1st pct       Median     99th "
           "pct          Max\n",
           "3dB Loop       BW HZ        9709.66      9480.08     9526.325     9710.996     "
           "9903.462      9947.47\n",
           "Damping Factor DF          .6998014     .6725661     .6778752     .6998383     "
           ".7219454     .7265778\n",
           "Lockin Range   FL HZ       6633.333     6503.155     6520.918      6633.53     "
           "6747.223     6766.162\n",
           "Ref. Suppression  dB      -37.54456    -37.71673    -37.69303    -37.54431    "
           "-37.39671    -37.37235\n",
           "\n10000 of 10000 designs analysed; 0 failed the pull-in test; 0 raised a run-time "
           "error\n",
       }) {
    EXPECT_NE(first.out.find(line), std::string::npos) << line << "in\n" << first.out;
  }
  const Result other = Tolerance(With(args, {"--seed", "2"}));
  EXPECT_NE(other.out, first.out);
  // The JSON holds the same values as the table.
  const json j = Parsed(Tolerance(With(args, {"--json"})));
  EXPECT_EQ(j.at("seed"), 1);
  EXPECT_EQ(j.at("samples"), 10000);
  // The number is read back as a 32-bit value to match the literal, which is the Median of the
  // "3dB Loop" row above.
  EXPECT_EQ(j.at("figures").at("F3").at("median").get<float>(), 9710.996f);
  // The whole object is compared: KV and KD must be reported as 0 although the command line does
  // not name them.
  EXPECT_EQ(j.at("tolerances_percent"), json({{"R", 1.0}, {"C", 5.0}, {"KV", 0.0}, {"KD", 0.0}}));
}

// Designs that fail the pull-in test are counted, in the table and in the
// JSON (plots/ tests count those that raise a run-time error).
TEST(ToleranceCommand, FailuresAreCountedNotHidden) {
  // R and C are held and KV alone varies, so it is KV that carries designs across the pull-in
  // bound of this low-gain loop. Status 0 shows that failing designs do not make the command fail.
  const Result pull_in =
      Tolerance(With(Design("active", "1"), {"--ka", "0.36", "--r-tol", "0", "--c-tol", "0",
                                             "--kv-tol", "20", "--samples", "1000"}));
  ASSERT_EQ(pull_in.status, 0) << pull_in.err;
  const json p = Parsed(
      Tolerance(With(Design("active", "1"), {"--ka", "0.36", "--r-tol", "0", "--c-tol", "0",
                                             "--kv-tol", "20", "--samples", "1000", "--json"})));
  const long long failed = p.at("pull_in_failures").get<long long>();
  EXPECT_GT(failed, 0);
  // The two counts must make up all 1000 designs, which leaves no room for one lost or ended by a
  // run-time error.
  EXPECT_EQ(p.at("analysed").get<long long>() + failed, 1000);
  // The "; " before the number and the words after it anchor the match, so a count of 12 is not
  // found inside 112.
  EXPECT_NE(pull_in.out.find("; " + std::to_string(failed) + " failed the pull-in test;"),
            std::string::npos)
      << pull_in.out;
}

// R1 = 0 makes the nominal design itself divide by zero. That ends the command with status 3 and
// the error text, and no partial table reaches the output; it is not counted as one failed design
// among many.
TEST(ToleranceCommand, TheNominalDesignsFailureIsARunTimeFailure) {
  const Result r =
      Tolerance(With(Design("active", "1"), {"--r1", "0", "--r-tol", "1", "--c-tol", "1"}));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "morva: error 11: Division by Zero\n");
  EXPECT_EQ(r.out, "");
}

// A spread of millions of designs holds at most 48 bytes a design more
// than a spread of ten: the figures of the designs that passed, and little
// else (the program is run as a process, on every core).
TEST(ToleranceCommand, ABigSpreadHoldsAtMost48BytesADesign) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own memory is counted with the program's";
#endif
  testing::TempDir dir;
  const Args args =
      With(With({"tolerance"}, Design("active", "1")), {"--r-tol", "1", "--c-tol", "5"});
  constexpr long long kDesigns = 3000000;
  const testing::RunResult few = testing::RunMorva(dir.path(), With(args, {"--samples", "10"}));
  const testing::RunResult many =
      testing::RunMorva(dir.path(), With(args, {"--samples", std::to_string(kDesigns)}));
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  const long long bytes = (many.peak_rss_kb - few.peak_rss_kb) * 1024LL;
  EXPECT_LE(bytes, 48 * kDesigns) << bytes / kDesigns << " bytes a design";
  EXPECT_GE(bytes, 40 * kDesigns) << "the figures of every design are held";
}

// A spread too big for the memory the program may take is a run-time
// failure with its message, not a crash: the program is run as a process
// whose address space is limited to far less than ten million designs take.
TEST(ToleranceCommand, ASpreadBeyondTheMemoryIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
  testing::TempDir dir;
  const Args args = With(With({"tolerance"}, Design("active", "1")),
                         {"--r-tol", "1", "--c-tol", "5", "--samples", "10000000"});
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &was), 0);
  rlimit limited = was;
  limited.rlim_cur = static_cast<rlim_t>(256) << 20;
  // The limit holds for the program started while it is set; the test's
  // own process takes its old limit back at once.
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
  const pid_t pid = testing::StartMorva(dir.path(), args, {}, 60);
  ::setrlimit(RLIMIT_AS, &was);
  const testing::RunResult run = testing::WaitForMorva(pid);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(dir.Read("stderr.txt"), "morva: error 7: Out of Memory\n");
  EXPECT_EQ(dir.Read("stdout.txt"), "");
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// With noise sources the spread adds each design's RMS jitter, whose
// nominal value is that of morva noise.
TEST(ToleranceCommandJitter, TheJitterIsSpreadWithTheFigures) {
  const std::string reference = std::string(MORVA_SOURCE_DIR) + "/data/example-reference-noise.txt";
  const std::string vco = std::string(MORVA_SOURCE_DIR) + "/data/example-vco-noise.txt";
  const testing::Args design = testing::StandardDesign("active", "1");
  const testing::Args noise = {"--ref-noise", reference, "--vco-noise", vco};
  const nlohmann::json j = testing::Parsed(testing::Call(
      "tolerance", testing::With(testing::With(design, noise),
                                 {"--r-tol", "1", "--c-tol", "5", "--samples", "2000", "--json"})));
  const nlohmann::json single = testing::Parsed(
      testing::Call("noise", testing::With(testing::With(design, noise), {"--json"})));
  ASSERT_TRUE(j["figures"].contains("jitter_s"));
  EXPECT_EQ(j["figures"]["jitter_s"]["nominal"], single["jitter_s"]);
  EXPECT_LT(j["figures"]["jitter_s"]["min"].get<double>(),
            j["figures"]["jitter_s"]["max"].get<double>());
  EXPECT_EQ(j["jitter_band_hz"][1], 250000);

  const testing::Result table = testing::Call(
      "tolerance", testing::With(testing::With(design, noise),
                                 {"--r-tol", "1", "--c-tol", "5", "--samples", "100"}));
  EXPECT_NE(table.out.find("\nRMS Jitter        s    1.43"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Jitter over 10 Hz to 250 kHz at 200 MHz\n"), std::string::npos);

  // Without sources there is no jitter, and a band alone is refused.
  const nlohmann::json plain = testing::Parsed(testing::Call(
      "tolerance",
      testing::With(design, {"--r-tol", "1", "--c-tol", "5", "--samples", "100", "--json"})));
  EXPECT_FALSE(plain["figures"].contains("jitter_s"));
  const testing::Result band = testing::Call(
      "tolerance", testing::With(design, {"--r-tol", "1", "--c-tol", "5", "--to", "1E5"}));
  EXPECT_EQ(band.status, 2);
  EXPECT_EQ(band.err,
            "morva tolerance: options --from and --to go with --ref-noise, --vco-noise or "
            "--floor\n");
  const testing::Result missing = testing::Call(
      "tolerance", testing::With(design, {"--r-tol", "1", "--c-tol", "5", "--ref-noise", "none"}));
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "morva tolerance: none: cannot open: No such file or directory\n");
}

}  // namespace
}  // namespace morva
