/*
 * Runs the analyze and synthesize commands and compares what they print with quoted figures, with
 * the engine's own record and with exact error lines. Analyze and Synthesize call a command inside
 * the test process and keep its status and two outputs apart, and their JSON is read back for the
 * figures. RunProgram starts the built executable through a shell instead, so that the exit status
 * and redirected output are seen from outside. Words that are refused give status 2 and one line
 * naming the option, while a calculation or a write that fails gives status 3 and a numbered
 * error.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_output.h"
#include "plots/design_runs.h"
#include "support/cli_support.h"
#include "support/design_fixture.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using nlohmann::json;
using testing::Args;
using testing::Call;
using testing::Result;
using testing::StandardDesign;
using testing::WantedLoop;
using testing::With;

Result Analyze(const Args& args) {
  return Call("analyze", args);
}

Result Synthesize(const Args& args) {
  return Call("synthesize", args);
}

// Without the first `front` and the last `back` words.
Args Trimmed(const Args& args, std::size_t front, std::size_t back) {
  // The two counts together must not exceed the number of words, or the range would run backwards.
  // A count of 2 takes off one option with its value, as (2, 0) does for --loop and (0, 2) for
  // --fr in the bad input test below.
  return Args(args.begin() + front, args.end() - back);
}

json Json(const Result& result) {
  return testing::Parsed(result);
}

// Half a unit of the last digit of a quoted figure: "7.05E-04" -> 5E-07.
double HalfLastDigit(const std::string& quoted) {
  // Without an exponent this is npos: substr then takes the whole text as the mantissa, and the
  // exponent counts as 0. So "625177", with no point either, gives 0.5, and "-27.5095" gives
  // 5E-05.
  const std::size_t e = quoted.find_first_of("Ee");
  const std::string mantissa = quoted.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  // atoi starts behind the letter and copes with the sign and the leading zero, so "-04" is -4.
  // With the two decimals of 7.05 the last digit counts 10^-6.
  const int exponent = e == std::string::npos ? 0 : std::atoi(quoted.c_str() + e + 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The figures can be followed by hand. T1 is R1*C1 = 15000*0.047E-6 = 7.05E-04 in the active loop
// and (R1+R2)*C1 = 16000*0.047E-6 = 7.52E-04 in the passive one, and WN is sqrt(K/T1) =
// sqrt(625177/7.05E-04) = 29778.8. Between detectors 1 and 6 the active loop differs in FL, FP, TP
// and FT alone.
TEST(AnalyzeCommand, WorkedExampleToTheQuotedDigits) {
  // The figures stay texts because their digits set the tolerance: "14591.0" demands ten times the
  // accuracy of "14591", though both are the same number.
  struct Row {
    const char* key;
    const char* values[3];  // active detector 1, active detector 6, passive detector 5
  };
  // The passive VCO noise is -27.5095 in 32-bit arithmetic (quoted rounded
  // as -27.510).
  const Row rows[] = {
      {"T1", {"7.05E-04", "7.05E-04", "7.52E-04"}},
      {"T2", {"4.7E-05", "4.7E-05", "4.7E-05"}},
      {"K", {"625177", "625177", "625177"}},
      {"WN", {"29778.8", "29778.8", "28833.2"}},
      {"FN", {"4739.44", "4739.44", "4588.94"}},
      {"DF", {"0.69980", "0.69980", "0.70064"}},
      {"F1", {"0.0022575", "0.0022575", "211.642"}},
      {"F2", {"3386.28", "3386.28", "3386.28"}},
      {"F3", {"9709.66", "9709.66", "9406.31"}},
      {"FX", {"7310.42", "7310.42", "7084.22"}},
      {"NoiseBandwidth", {"15738.8", "15738.8", "14591.0"}},
      {"VcoNoise", {"-27.541", "-27.541", "-27.5095"}},
      {"FL", {"6633.33", "41678.5", "20201.7"}},
      {"TL", {"3.3581E-05", "3.3581E-05", "3.4682E-05"}},
      {"FP", {"35708.7", "224364", "110517"}},
      {"TP", {"1.3620E-03", "0.053770", "0.014355"}},
      {"FT", {"14501.0", "64928.2", "31454.6"}},
      {"RefSuppression", {"-37.545", "-37.545", "-38.105"}},
      {"NoiseNBWFR", {"15.466", "15.466", "15.201"}},
      {"PhaseMargin", {"65.146", "65.146", "66.163"}},
      {"GainMarginLO", {"36.964", "36.964", "0"}},
      {"GainMarginHI", {"29.362", "29.362", "29.362"}},
  };
  // The order must be that of the values in a Row, since the loop below pairs them by index.
  const json columns[] = {
      Json(Analyze(With(StandardDesign("active", "1"), {"--json"}))),
      Json(Analyze(With(StandardDesign("active", "6"), {"--json"}))),
      Json(Analyze(With(StandardDesign("passive", "5"), {"--json"}))),
  };
  for (int column = 0; column < 3; ++column) {
    // A missing key makes at() throw, and a null makes get<double>() throw, so a figure that was
    // not computed fails the test and cannot pass as 0.
    for (const Row& row : rows) {
      const std::string quoted = row.values[column];
      // An FP quoted as 35708.7 may lie from 35708.65 to 35708.75. The passive GainMarginLO,
      // quoted as a bare 0, may be off by 0.5.
      EXPECT_NEAR(columns[column].at(row.key).get<double>(), std::atof(quoted.c_str()),
                  HalfLastDigit(quoted))
          << row.key << " in column " << column + 1;
    }
    // A design without complaints still has the key, with an empty list.
    EXPECT_EQ(columns[column].at("warnings"), json::array()) << "column " << column + 1;
  }
  EXPECT_EQ(columns[0].at("loop"), "active");
  EXPECT_EQ(columns[2].at("loop"), "passive");
  EXPECT_EQ(columns[1].at("detector"), 6);
  EXPECT_EQ(columns[2].at("KO"), 1) << "the passive loop has no op-amp gain";
}

// Looks at the text first, as parsing would hide a longer spelling of the same number. The comma
// in the searched text marks the end of the number, so 5000000.0 would not match.
TEST(AnalyzeCommand, NumbersReadBackToTheStoredFloats) {
  const Args args = StandardDesign("active", "1");
  const Result result = Analyze(With(args, {"--json"}));
  // The shortest texts: 0.047E-6 stored as a float prints as 4.7e-08, and
  // KV comes back in Hz/V, a whole number without a fraction.
  EXPECT_NE(result.out.find("\"C1\":4.7e-08,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"KV\":5000000,"), std::string::npos) << result.out;

  // The same design as the record holds it.
  DesignRecord r = testing::StandardTestComponents(kActiveLoop, 1);
  // RunOldDesign writes its results into the record, so r is read after the call.
  DesignFlags flags;
  RunOldDesign(r, flags);
  const json j = json::parse(result.out);
  const std::pair<const char*, float> stored[] = {
      {"WN", r.WN}, {"DF", r.DF}, {"F3", r.F3}, {"TP", r.TP}, {"PhaseMargin", r.phase_margin}};
  for (const auto& [key, value] : stored) {
    // The comparison is made as floats and is exact. As doubles it could fail, because the
    // shortest text that leads back to a float is in general not that float's exact value.
    EXPECT_EQ(static_cast<float>(j.at(key).get<double>()), value) << key;
  }
}

// WN follows from --bw and --df, so both loops share it. For the active loop T2 is 2*DF/WN =
// 1.414/30530.064 = 4.6315E-05; the passive figure is lower by 1/K = 1.6E-06, which gives
// 4.4715E-05. C1 is T2/R2 = 4.6315E-05/1000 = 4.6315E-08 F, and R1 is T1/C1 =
// 6.7073E-04/4.6315E-08 = 14481.9 ohms.
TEST(SynthesizeCommand, TestValuesForBothLoopTypes) {
  struct Case {
    const char* loop;
    double T1, T2, LO, HI;
    double R1, C1;
  };
  const Case cases[] = {
      {"active", 6.7073e-04, 4.6315e-05, 36.53, 29.23, 14481.9, 4.6315e-08},
      {"passive", 6.2601e-04, 4.4715e-05, -64.07, 28.93, 14000.0, 4.4715e-08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    const json j = Json(Synthesize(With(WantedLoop(c.loop), {"--json"})));
    const json& s = j.at("synthesis");
    // WN must match to the last bit of a float. The figures after it have half a unit of their
    // last quoted digit, such as 5e-9 for a T1 of 6.7073e-04.
    EXPECT_EQ(s.at("WN").get<float>(), 30530.064f);
    EXPECT_NEAR(s.at("K").get<double>(), 625176.9, 0.05);
    EXPECT_NEAR(s.at("T1").get<double>(), c.T1, 5e-9);
    EXPECT_NEAR(s.at("T2").get<double>(), c.T2, 5e-10);
    EXPECT_NEAR(s.at("GainMarginLO").get<double>(), c.LO, 0.005);
    EXPECT_NEAR(s.at("GainMarginHI").get<double>(), c.HI, 0.005);
    EXPECT_NEAR(j.at("R1").get<double>(), c.R1, 0.05);
    EXPECT_NEAR(j.at("C1").get<double>(), c.C1, 5e-13);
    EXPECT_EQ(j.at("R2"), 1000);
    // The analysis of the computed components gives back the wanted loop.
    EXPECT_NEAR(j.at("DF").get<double>(), 0.707, 1e-6);
    EXPECT_NEAR(j.at("F3").get<double>(), 10000, 0.01);
    EXPECT_EQ(j.at("warnings"), json::array());
  }
}

// The list keeps repeats and order, the low margin before the high one. Without --adjust-gains
// both warnings come twice; with it they come once, and KA rises from 3 to at least 3.45. When KO
// is not lowered to 100, the high margin is the one that warns.
TEST(SynthesizeCommand, GainWarningsAreListedAsTheyArise) {
  const std::string lo = "Gain Margin LO < 20dB";
  const std::string hi = "Gain Margin HI < 20dB";
  struct Case {
    const char* name;
    Args extra;
    std::vector<std::string> warnings;
    // A lower bound is enough here, since the next test holds the adjusted KA to its exact value.
    double KA_at_least;
  };
  const Case cases[] = {
      // Enter in the synthesis lets the Bode plot show the warnings again.
      {"Enter", {"--ka", "3", "--ko", "100"}, {lo, hi, lo, hi}, 3},
      {"F10", {"--ka", "3", "--ko", "100", "--adjust-gains"}, {lo, hi}, 3.45},
      {"F10 on HI alone", {"--ka", "3", "--adjust-gains"}, {hi}, 3.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = With(WantedLoop("active"), {"--json"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const json j = Json(Synthesize(args));
    EXPECT_EQ(j.at("warnings").get<std::vector<std::string>>(), c.warnings);
    EXPECT_GE(j.at("KA").get<double>(), c.KA_at_least);
  }
}

// The high margin moves with 20*log10(KA). It is 29.23 dB at a KA of 10, so at 3 it is 10.46 dB
// lower, 18.77 dB, and draws the warning. At 3.4536 it is 9.23 dB lower, which is the limit of 20
// dB.
TEST(SynthesizeCommand, AdjustedHighMarginIsTwentyDecibelsExactly) {
  const json j =
      Json(Synthesize(With(WantedLoop("active"), {"--ka", "3", "--adjust-gains", "--json"})));
  // Compared without a tolerance, because a margin a hair below 20 would still count as "< 20dB".
  EXPECT_EQ(j.at("synthesis").at("GainMarginHI").get<float>(), 20.0f);
  EXPECT_EQ(j.at("KA").get<float>(), 3.45362639f);
}

// A KA of 0.001 lowers K to 62.5, WN to 297.8 and DF to 0.0070. Then 4*DF*WN*K is about 521 and
// 2*WN^2 about 177000, so the pull-in condition fails. Figures found before that point stay
// numbers and the later ones are null, GainMarginHI among them, although its warning is listed
// first.
TEST(AnalyzeCommand, FailedPullInLeavesTheLaterFiguresNull) {
  const json j = Json(Analyze(With(StandardDesign("active", "1"), {"--ka", "0.001", "--json"})));
  EXPECT_EQ(j.at("warnings").get<std::vector<std::string>>(),
            (std::vector<std::string>{"Gain Margin HI < 20dB", "4*DF*WN*K < 2*WN^2"}));
  for (const char* key : {"FL", "TL", "FT", "FP", "TP", "RefSuppression", "NoiseNBWFR",
                          "PhaseMargin", "GainMarginLO", "GainMarginHI"}) {
    EXPECT_TRUE(j.at(key).is_null()) << key;
  }
  for (const char* key : {"DF", "F3", "VcoNoise", "NoiseBandwidth"}) {
    EXPECT_TRUE(j.at(key).is_number()) << key;
  }
}

// Only a design file can hold a detector number outside 1 to 6; its JSON
// has no detector figures.
TEST(AnalyzeCommand, DetectorOutsideTheSixHasNoDetectorFigures) {
  // The command line refuses a detector of 7 with status 2, so the record is built, run and
  // written here without it.
  DesignRecord record = testing::StandardTestComponents(kActiveLoop, 7);
  DesignFlags flags;
  const DesignRun run = RunOldDesign(record, flags);
  std::ostringstream text;
  WriteDesignJson(text, record, run);
  const json j = json::parse(text.str());
  EXPECT_TRUE(j.at("FL").is_null());
  EXPECT_TRUE(j.at("TP").is_null());
  // The phase margin does not depend on the detector, so it is the 65.146 of the active loop in
  // the worked example.
  EXPECT_NEAR(j.at("PhaseMargin").get<double>(), 65.146, 0.0005);
}

// The values are those of the worked example, scaled for reading: a TL of 3.3581E-05 s shows as
// 33.581 uS and a TP of 1.3620E-03 s as 1.362 mS. F1 has a fourth decimal, so that 0.0022575 shows
// as 0.0023. The line break in a searched text holds the unit to the end of its line.
TEST(AnalyzeCommand, ReadableTableUsesTheResultsScreenUnits) {
  const Result one = Analyze(StandardDesign("active", "1"));
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* line :
       {"Damping Factor DF =     0.700\n", "Natural Freq   FN =  4739.440  HZ\n",
        "Lockin Time    TL =    33.581 uS\n", "Pullin Time    TP =     1.362 mS\n",
        "Ref. Suppression  =   -37.545 dB\n", "F1 =     0.0023 HZ\n", "T2 =    47.000 uS\n",
        "C1 =     0.047 uF\n", "KV =     5.000 MHZ/V\n"}) {
    EXPECT_NE(one.out.find(line), std::string::npos) << line << "in\n" << one.out;
  }
  // Detector 6 has an FP of 224364 Hz, which is shown in MHz.
  const Result six = Analyze(StandardDesign("active", "6"));
  EXPECT_NE(six.out.find("Pullin  Range  FP =     0.224 MHZ\n"), std::string::npos) << six.out;
  // The same weak gain as in the failed pull-in test: what is null in the JSON is put in words in
  // the table.
  const Result weak = Analyze(With(StandardDesign("active", "1"), {"--ka", "0.001"}));
  EXPECT_NE(weak.out.find("Phase Margin @ FX =     (not computed)"), std::string::npos) << weak.out;
  EXPECT_NE(weak.out.find("4*DF*WN*K < 2*WN^2\n"), std::string::npos) << weak.out;
}

// Each command refuses options that belong to the other: --bw and --adjust-gains are good for
// synthesize and --r1 for analyze. The last case lacks several options, and --bw must be among
// those named.
TEST(DesignCommands, BadInputNamesTheOptionWithStatusTwo) {
  struct Case {
    bool synthesize;
    Args args;
    const char* named;
  };
  const Case cases[] = {
      {false, With(StandardDesign("active", "1"), {"--bogus"}), "--bogus"},
      {false, With(StandardDesign("active", "1"), {"--adjust-gains"}), "--adjust-gains"},
      {false, With(StandardDesign("active", "1"), {"--bw", "1"}), "--bw"},
      {true, With(WantedLoop("active"), {"--r1", "1"}), "--r1"},
      {false, With(StandardDesign("active", "1"), {"--fr"}), "--fr"},
      {false, With(StandardDesign("active", "1"), {"--save"}), "--save"},
      {false, With(StandardDesign("active", "1"), {"--kd", "abc"}), "--kd"},
      {false, With(StandardDesign("active", "1"), {"--kd", "1.5x"}), "--kd"},
      {false, With(StandardDesign("active", "1"), {"--kd", "nan"}), "--kd"},
      {false, With(StandardDesign("active", "1"), {"--kd", ""}), "--kd"},
      {false, With(StandardDesign("bogus", "1"), {}), "--loop"},
      {false, Trimmed(StandardDesign("active", "1"), 2, 0), "--loop"},
      {false, Trimmed(StandardDesign("active", "1"), 0, 2), "--fr"},
      {true, Args{"--loop", "active", "--detector", "1"}, "--bw"},
  };
  for (const Case& c : cases) {
    const Result r = c.synthesize ? Synthesize(c.args) : Analyze(c.args);
    SCOPED_TRACE(c.named);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    // The first line break must be the last character. The check above it rules out an empty text,
    // for which both sides would be npos and so equal.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// The error follows from the arithmetic. An R1 of 0 makes T1 0, and WN divides by it; a KA of -10
// puts a negative K under the square root; 1e39 is above the largest float, about 3.4E38. In the
// last case a C1 of 1e33 F fits a float, but its 1e39 uF does not.
TEST(DesignCommands, RunTimeFailuresPrintTheErrorWithStatusThree) {
  struct Case {
    bool synthesize;
    Args args;
    const char* line;
  };
  const Case cases[] = {
      {false, With(StandardDesign("active", "1"), {"--r1", "0"}),
       "morva: error 11: Division by Zero\n"},
      {false, With(StandardDesign("active", "1"), {"--n", "0"}),
       "morva: error 11: Division by Zero\n"},
      {false, With(StandardDesign("passive", "1"), {"--ka", "-10"}),
       "morva: error 5: Illegal Function Call\n"},
      {false, With(StandardDesign("active", "1"), {"--fr", "1e39"}), "morva: error 6: Overflow\n"},
      {false, With(StandardDesign("active", "1"), {"--fr", "-1e400"}),
       "morva: error 6: Overflow\n"},
      // Below the smallest float a value is 0, however far below.
      {false, With(StandardDesign("active", "1"), {"--c1", "1e-400"}),
       "morva: error 11: Division by Zero\n"},
      {true, With(WantedLoop("passive"), {"--ka", "0.001"}),
       "morva: error 5: Illegal Function Call\n"},
      {true, With(WantedLoop("active"), {"--r2", "0"}), "morva: error 11: Division by Zero\n"},
      // The loop analyses, but C1 in uF is too large for the table.
      {false, With(StandardDesign("active", "1"), {"--r1", "1", "--r2", "1", "--c1", "1e33"}),
       "morva: error 6: Overflow\n"},
  };
  for (const Case& c : cases) {
    const Result r = c.synthesize ? Synthesize(c.args) : Analyze(c.args);
    EXPECT_EQ(r.status, 3) << c.line;
    EXPECT_EQ(r.err, c.line);
    // This holds for the last case too, which fails over the table itself, so no part of a table
    // may go out before the whole of it is made.
    EXPECT_EQ(r.out, "");
  }
}

// A plus sign, an exponent and a negative gain are all taken as numbers: +2.2e3 reads back as
// 2200, and a KO of -5 is no error.
TEST(DesignCommands, AnyNumberIsAcceptedAndTheSaveNameKept) {
  const testing::TempDir dir;
  // The save name has no directory, so the file lands in the working directory. Declared after
  // dir, this object is destroyed before it.
  const testing::InDirectory here(dir.path());
  const Result r =
      Call("synthesize", With(WantedLoop("passive"), {"--ko", "-5", "--r2", "+2.2e3", "--save",
                                                      "LOOP1", "--adjust-gains", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j.at("loop"), "passive");
  EXPECT_EQ(j.at("R2"), 2200);
  EXPECT_EQ(j.at("KO"), 1) << "the passive loop has no op-amp gain";
  EXPECT_EQ(dir.Read("LOOP1.MRV").substr(0, 2), "30") << "saved under the name as given";
}

// Through the built program: what it printed on both outputs (or on the
// standard error alone, with `output` where the standard output goes).
Result RunProgram(const std::string& words, const std::string& output = "") {
  // The order of the redirections matters: 2>&1 first ties the standard error to the pipe, and the
  // later > moves the standard output alone. The other way round both would go to the file. The
  // shell splits the words, so they must hold nothing it would treat specially.
  const std::string command =
      std::string(MORVA_EXE) + " " + words + " 2>&1" + (output.empty() ? "" : " >" + output);
  // A status of -1 stands for a pipe that could not be opened or a command that did not exit
  // normally. What is read goes to out, and err stays empty.
  Result result{-1, {}, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  // pclose waits for the command and gives its wait status, from which the exit code is taken. It
  // comes after the reading, as a program still writing would lose its pipe.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Both outputs share the pipe, so the parsing also shows that nothing was written to the standard
// error beside the JSON.
TEST(DesignCommandsProgram, AnalyzeAndSynthesizeRunFromTheCommandLine) {
  const Result analyzed = RunProgram(
      "analyze --loop passive --detector 5 --r1 15000 --c1 0.047E-6 --r2 1000 --kv 5000000 "
      "--kd 0.796 --ka 10 --n 400 --fr 500000 --json");
  ASSERT_EQ(analyzed.status, 0) << analyzed.out;
  EXPECT_NEAR(json::parse(analyzed.out).at("FP").get<double>(), 110517, 0.5);

  const Result synthesized = RunProgram(
      "synthesize --loop active --detector 1 --bw 10000 --df 0.707 --kv 5000000 --kd 0.796 "
      "--ka 10 --ko 100000 --n 400 --fr 500000 --json");
  ASSERT_EQ(synthesized.status, 0) << synthesized.out;
  EXPECT_NEAR(json::parse(synthesized.out).at("F3").get<double>(), 10000, 0.01);
}

TEST(DesignCommandsProgram, StatusesOfBadInputAndFailures) {
  // Other options are missing here as well, but the complaint must name the one with the bad
  // value.
  const Result bad = RunProgram("analyze --loop active --r1 x");
  EXPECT_EQ(bad.status, 2) << bad.out;
  EXPECT_NE(bad.out.find("--r1"), std::string::npos) << bad.out;
  const Result failed = RunProgram(
      "analyze --loop active --detector 1 --r1 0 --c1 0.047E-6 --r2 1000 --kv 5000000 "
      "--kd 0.796 --ka 10 --n 400 --fr 500000");
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "morva: error 11: Division by Zero\n");
  // The table to a full disk.
  const Result full = RunProgram(
      "analyze --loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 --kv 5000000 "
      "--kd 0.796 --ka 10 --n 400 --fr 500000",
      "/dev/full");
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.out, "morva: error 61: Disk Full\n");
}

}  // namespace
}  // namespace morva
