// The whole command line: help, version, the interactive program's options
// beside the batch commands, and the one line of bad input.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/commands.h"
#include "support/cli_support.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using Args = std::vector<std::string>;
using testing::Outcome;
using testing::Parse;

// Takes a copy of a, so the shared constants below stay as they are. Where b repeats an option of
// a, the later value counts: kDesign followed by --r1 0 ends in a division by zero, despite its
// --r1 15000.
Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A complete design for analyze, behind which a case puts its fault. tolerance needs --r-tol and
// --c-tol besides, but a bad value is complained of before a missing option, so the case with
// --detector 99999999999 can leave them out.
const Args kDesign = {"--loop", "active",   "--detector", "1",     "--r1", "15000",
                      "--c1",   "0.047E-6", "--r2",       "1000",  "--kv", "5000000",
                      "--kd",   "0.796",    "--ka",       "10",    "--ko", "100000",
                      "--n",    "400",      "--fr",       "500000"};
// The counterpart for synthesize, with --bw and --df in place of --r1 and --c1. --r2 may be left
// out.
const Args kWanted = {"--loop", "active", "--detector", "1",    "--bw",  "10000", "--df",
                      "0.707",  "--kv",   "5000000",    "--kd", "0.796", "--ka",  "10",
                      "--ko",   "100000", "--n",        "400",  "--fr",  "500000"};

// Help that was asked for is no error: it goes to the standard output with status 0, and both
// spellings of the option must give the same parts.
TEST(CommandLineHelp, TheProgramListsItsOptionsAndCommands) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome o = Parse({flag});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(o.interactive) << "help opens no window";
    for (const char* part : {"Usage: morva [OPTIONS] [COMMAND]",
                             "--scale N",
                             "--aspect",
                             "--fullscreen",
                             "--lpt1 PATH",
                             "--lpt2 PATH",
                             "--headless",
                             "--script FILE",
                             "--out DIR",
                             "--now \"YYYY-MM-DD HH:MM:SS\"",
                             "--version",
                             "analyze",
                             "synthesize",
                             "report",
                             "dump",
                             "tolerance",
                             "plot",
                             "jitter",
                             "noise",
                             "Exit status:",
                             "Examples:"}) {
      EXPECT_NE(o.out.find(part), std::string::npos) << part << " in\n" << o.out;
    }
  }
}

// Each command: its usage, every option with its unit, and an example that
// runs.
TEST(CommandLineHelp, EachCommandListsItsOptionsUnitsAndAnExample) {
  // The parts are pieces of the help such as "--kv HZ_PER_V", which tie an option to its unit or
  // its choices. They are looked for anywhere in the text, so options may change places, but the
  // single space between name and unit is part of the match.
  const struct {
    const char* command;
    std::vector<const char*> parts;
  } cases[] = {
      {"analyze",
       {"--loop active|passive", "--detector 1..6", "--r1 OHMS", "--c1 FARADS", "--r2 OHMS",
        "--kv HZ_PER_V", "--kd V_PER_RAD", "--ka RATIO", "--ko RATIO", "--n RATIO", "--fr HZ",
        "--json", "--save NAME"}},
      {"synthesize",
       {"--bw HZ", "--df RATIO", "--r2 OHMS", "--adjust-gains", "--series E6|E12|E24|E48|E96|E192",
        "--c-series", "--json", "--save NAME"}},
      {"report", {"FILE", "--now \"YYYY-MM-DD HH:MM:SS\"", "--raw"}},
      {"dump", {"PICTURE", "--config FILE", "-o FILE"}},
      {"tolerance",
       {"--r1 OHMS", "--r-tol PERCENT", "--c-tol PERCENT", "--kv-tol PERCENT", "--kd-tol PERCENT",
        "--samples N", "--seed S", "--json", "--ref-noise FILE", "--vco-noise FILE",
        "--floor DBC"}},
      {"plot",
       {"KIND", "--file NAME", "--r1 OHMS", "--range R", "--offset TOP|MIDDLE|BOTTOM",
        "--decade -1..9", "-o FILE", "--scale N"}},
      {"jitter", {"--profile FILE", "--carrier HZ", "--from HZ", "--to HZ", "--json"}},
      {"noise",
       {"--file NAME", "--r1 OHMS", "--bw HZ", "--ref-noise FILE", "--vco-noise FILE",
        "--floor DBC", "--from HZ", "--to HZ", "--optimum", "--adjust-gains", "--json", "-o FILE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome o = Parse({c.command, "--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(std::string("Usage: morva ") + c.command), std::string::npos) << o.out;
    // The line break and the two spaces tell an example from the usage line, which holds the same
    // command name behind "Usage: ".
    EXPECT_NE(o.out.find("\n  morva " + std::string(c.command) + " "), std::string::npos)
        << "an example in\n"
        << o.out;
    for (const char* part : c.parts) {
      EXPECT_NE(o.out.find(part), std::string::npos) << part << " in\n" << o.out;
    }
    // Lines fit a terminal of 80 columns.
    std::istringstream lines(o.out);
    // The length is counted in bytes, so a character of several bytes would take more of the 80
    // than its one column.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(CommandLineHelp, VersionNamesTheBuildsCommit) {
  const Outcome o = Parse({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // regex_match wants the whole text to fit, so nothing may stand before or after this one line.
  // The commit may be any run of digits, small letters and hyphens.
  EXPECT_TRUE(std::regex_match(o.out, std::regex("morva 2\\.00 \\(commit [0-9a-z-]+\\)\n")))
      << o.out;
}

// The parse hands back the settings of the interactive program in o.interactive, which is empty
// when a command, help or a complaint ended it. The ASSERT lines stop the test before an empty one
// is read.
TEST(CommandLine, WithoutACommandTheInteractiveProgramRuns) {
  const Outcome o = Parse({"--scale", "3", "--lpt1", "P1", "--fullscreen"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(o.interactive);
  EXPECT_EQ(o.interactive->window.scale, 3);
  EXPECT_TRUE(o.interactive->window.fullscreen);
  EXPECT_EQ(o.interactive->options.printers.lpt1, "P1");
  // --headless needs --script beside it; without one it is refused, as a case of the next test
  // shows.
  const Outcome headless = Parse({"--headless", "--script", "k", "--out", "snaps"});
  ASSERT_TRUE(headless.interactive) << headless.err;
  EXPECT_TRUE(headless.interactive->headless);
  EXPECT_EQ(headless.interactive->out_dir, "snaps");
}

// Bad input of every kind: one line on the standard error that names the
// option (or the word), nothing on the standard output, status 2.
TEST(CommandLine, BadInputSaysOneLineAndStatus2) {
  // Where a case has more than one fault, it fixes which is said first: analyze with --loop alone
  // lacks many options and names --detector. Several limits are tried just outside, such as
  // --scale 9 for a limit of 8 and --samples 10000001 for 10000000, and --c-tol 100 because 100
  // itself is excluded. --range has two rules with a line for each: 45 lies within 30 to 300 but
  // is no multiple of 30, and 330 is a multiple but too large.
  const struct {
    // The place of a word counts too. Before analyze, --scale is known to the program and refused
    // because a command follows; behind analyze it is an option the command does not know. The -1
    // after --detector or --r-tol is taken as the value of that option and not as an option
    // itself.
    Args args;
    // The line as the user sees it, without its line break. A detector of 99999999999, too large
    // for a 32-bit integer, must get the same wording as a 7.
    const char* line;
  } cases[] = {
      // A bad option, of the program and of a command.
      {{"--bogus"}, "morva: unknown option --bogus"},
      {{"analyse"}, "morva: unknown command analyse"},
      {Concat({"analyze"}, Concat(kDesign, {"--bogus"})), "morva analyze: unknown option --bogus"},
      {Concat({"analyze"}, Concat(kDesign, {"extra"})), "morva analyze: unexpected argument extra"},
      // A missing value or option.
      {Concat({"analyze"}, Concat(kDesign, {"--fr"})), "morva analyze: option --fr needs a value"},
      {{"analyze", "--loop", "active"}, "morva analyze: missing option --detector"},
      {{"--scale"}, "morva: option --scale needs a value"},
      {{"report"}, "morva report: missing FILE"},
      // A text that is not a number.
      {Concat({"analyze"}, Concat(kDesign, {"--kd", "abc"})),
       "morva analyze: option --kd wants a number, not \"abc\""},
      {Concat({"analyze"}, Concat(kDesign, {"--kd", "1.5x"})),
       "morva analyze: option --kd wants a number, not \"1.5x\""},
      {Concat({"analyze"}, Concat(kDesign, {"--kd", "nan"})),
       "morva analyze: option --kd wants a number, not \"nan\""},
      {Concat({"analyze"}, Concat(kDesign, {"--kd", "0x10"})),
       "morva analyze: option --kd wants a number, not \"0x10\""},
      // A detector kind outside the six.
      {Concat({"analyze"}, Concat(kDesign, {"--detector", "7"})),
       "morva analyze: option --detector wants a whole number from 1 to 6, not \"7\""},
      {Concat({"analyze"}, Concat(kDesign, {"--detector", "0"})),
       "morva analyze: option --detector wants a whole number from 1 to 6, not \"0\""},
      {Concat({"synthesize"}, Concat(kWanted, {"--detector", "1.5"})),
       "morva synthesize: option --detector wants a whole number from 1 to 6, not \"1.5\""},
      {Concat({"plot", "bode", "-o", "x.csv"}, Concat(kDesign, {"--detector", "-1"})),
       "morva plot: option --detector wants a whole number from 1 to 6, not \"-1\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--detector", "99999999999"})),
       "morva tolerance: option --detector wants a whole number from 1 to 6, not "
       "\"99999999999\""},
      {Concat({"analyze"}, Concat(kDesign, {"--loop", "both"})),
       "morva analyze: option --loop wants active or passive, not \"both\""},
      // A negative tolerance, and one of 100 % or more.
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "-1", "--c-tol", "5"})),
       "morva tolerance: option --r-tol wants a percentage from 0 to below 100, not \"-1\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "100"})),
       "morva tolerance: option --c-tol wants a percentage from 0 to below 100, not \"100\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1"})),
       "morva tolerance: missing option --c-tol"},
      // No samples, too many, a seed that is not a whole number.
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "5", "--samples", "0"})),
       "morva tolerance: option --samples wants a whole number from 1 to 10000000, not \"0\""},
      {Concat({"tolerance"},
              Concat(kDesign, {"--r-tol", "1", "--c-tol", "5", "--samples", "10000001"})),
       "morva tolerance: option --samples wants a whole number from 1 to 10000000, not "
       "\"10000001\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "5", "--seed", "1.5"})),
       "morva tolerance: option --seed wants a whole number from 0 to 9223372036854775807, not "
       "\"1.5\""},
      // A detector floor beyond the levels a profile may hold.
      {Concat({"noise"}, Concat(kDesign, {"--floor", "500"})),
       "morva noise: option --floor wants a level from -500 to +300 dBc/Hz, not \"500\""},
      {Concat({"noise"}, Concat(kDesign, {"--floor", "-1E30"})),
       "morva noise: option --floor wants a level from -500 to +300 dBc/Hz, not \"-1E30\""},
      {Concat({"noise"}, Concat(kDesign, {"--floor", "low"})),
       "morva noise: option --floor wants a level from -500 to +300 dBc/Hz, not \"low\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "5", "--floor", "300.1"})),
       "morva tolerance: option --floor wants a level from -500 to +300 dBc/Hz, not \"300.1\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "5", "--floor", "-150",
                                              "--to", "1E100"})),
       "morva tolerance: option --to wants a frequency from 1e-9 Hz to 1e15 Hz"},
      // An unknown series, and a capacitor series alone.
      {Concat({"synthesize"}, Concat(kWanted, {"--series", "E10"})),
       "morva synthesize: option --series wants E6, E12, E24, E48, E96 or E192, not \"E10\""},
      {Concat({"synthesize"}, Concat(kWanted, {"--series", "E24", "--c-series", "E5"})),
       "morva synthesize: option --c-series wants E6, E12, E24, E48, E96 or E192, not \"E5\""},
      {Concat({"synthesize"}, Concat(kWanted, {"--c-series", "E12"})),
       "morva synthesize: option --c-series goes with --series"},
      {Concat({"analyze"}, Concat(kDesign, {"--series", "E24"})),
       "morva analyze: unknown option --series"},
      // The plot's own words.
      {Concat({"plot", "nyquist", "-o", "x.png"}, kDesign),
       "morva plot: KIND wants bode or step, not \"nyquist\""},
      {Concat({"plot", "bode", "-o", "x.gif"}, kDesign),
       "morva plot: option -o wants a file name ending in .png or .csv, not \"x.gif\""},
      {Concat({"plot", "bode", "-o", "x.png", "--range", "45"}, kDesign),
       "morva plot: option --range wants a multiple of 30 from 30 to 300, not \"45\""},
      {Concat({"plot", "bode", "-o", "x.png", "--range", "330"}, kDesign),
       "morva plot: option --range wants a whole number from 30 to 300, not \"330\""},
      {Concat({"plot", "bode", "-o", "x.png", "--offset", "LEFT"}, kDesign),
       "morva plot: option --offset wants TOP, MIDDLE or BOTTOM, not \"LEFT\""},
      {Concat({"plot", "bode", "-o", "x.png", "--decade", "10"}, kDesign),
       "morva plot: option --decade wants a whole number from -1 to 9, not \"10\""},
      {Concat({"plot", "bode", "-o", "x.png", "--scale", "9"}, kDesign),
       "morva plot: option --scale wants a whole number from 1 to 8, not \"9\""},
      {{"plot", "bode", "-o", "x.png"}, "morva plot: missing option --file or --loop"},
      {{"plot", "bode", "-o", "x.png", "--file", "T", "--r1", "5"},
       "morva plot: option --file goes without --r1"},
      {Concat({"plot", "bode"}, kDesign), "morva plot: missing option -o"},
      // The window's options with a command.
      {Concat({"--scale", "3", "analyze"}, kDesign),
       "morva analyze: the window's and the headless session's options go without a command"},
      {Concat({"analyze"}, Concat(kDesign, {"--scale", "3"})),
       "morva analyze: unknown option --scale"},
      // The interactive program's own rules.
      {{"--now", "2026-12-24 10:30:00"}, "morva: option --now goes with --headless"},
      {{"--headless"}, "morva: --headless needs --script FILE"},
      {{"--scale", "0"}, "morva: option --scale wants a whole number from 1 to 8, not \"0\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", "1", "--c-tol", "1", "--threads", "0"})),
       "morva tolerance: option --threads wants a whole number from 1 to 1024, not \"0\""},
      {{"report", "T", "--now", "yesterday"},
       "morva report: option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"yesterday\""},
  };
  for (const auto& c : cases) {
    // Brackets round each word in the trace keep an empty word, or one with spaces, apart from its
    // neighbours when a case fails.
    std::string words;
    for (const std::string& a : c.args) words += " [" + a + "]";
    SCOPED_TRACE("arguments" + words);
    const Outcome o = Parse(c.args);
    EXPECT_EQ(o.status, 2);
    // The whole text is compared, so a usage hint or a second complaint behind the line would
    // fail.
    EXPECT_EQ(o.err, std::string(c.line) + "\n");
    EXPECT_EQ(o.out, "");
    // Refused words must leave no settings behind, even where they belong to the interactive
    // program, as --scale 0 does, or a window could open after the complaint.
    EXPECT_FALSE(o.interactive);
  }
}

// A word with a line break or escape bytes is shown with them escaped, so
// that the complaint stays one line and cannot drive the terminal.
TEST(CommandLine, ControlBytesOfTheOffendingWordAreShownEscaped) {
  // The doubled backslashes in the expected lines stand for one that is printed: the user sees the
  // four characters \x0A in place of a line break. The words come by different ways, as a value,
  // an option, a command and inside "Value ... not in range", which has no quotes round the word,
  // so the escaping cannot go by the quotes.
  const struct {
    Args args;
    const char* line;
  } cases[] = {
      {Concat({"analyze"}, Concat(kDesign, {"--loop", "act\nive"})),
       "morva analyze: option --loop wants active or passive, not \"act\\x0Aive\""},
      {Concat({"analyze"}, Concat(kDesign, {"--kd", "\x1b[2J1"})),
       "morva analyze: option --kd wants a number, not \"\\x1B[2J1\""},
      {Concat({"analyze"}, Concat(kDesign, {"--b\rogus"})),
       "morva analyze: unknown option --b\\x0Dogus"},
      {{"ana\nlyse"}, "morva: unknown command ana\\x0Alyse"},
      {{"--headless", "--script", "k", "--now", "2026\t12"},
       "morva: option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"2026\\x09"
       "12\""},
      {{"dump", "picture.png", "--background", "1\n5"},
       "morva dump: option --background Value 1\\x0A5 not in range 0 to 15"},
  };
  for (const auto& c : cases) {
    const Outcome o = Parse(c.args);
    EXPECT_EQ(o.status, 2);
    if (c.line) {
      EXPECT_EQ(o.err, std::string(c.line) + "\n");
    }
    // find gives the first line break, so this allows one at the very end and none before it.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    // An escape byte begins a terminal sequence, as ESC [2J clears the screen, and a carriage
    // return would let the rest of the text overwrite the start of the line.
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\r'), std::string::npos) << o.err;
  }
}

// A refused word is shown as a refused script token is, however long: at
// most 60 columns, cut to 57 and "...", its control characters and bytes
// that are no UTF-8 as "\xHH". A file the line is about keeps its name,
// up to the longest a path can be.
TEST(CommandLine, ARefusedWordIsShownByItsStart) {
  // 128 KiB in a single word, far beyond what a terminal could show on one line.
  const std::string huge(128 * 1024, 'w');
  const std::string cut = std::string(57, 'w') + "...";
  // C2 85 is well-formed UTF-8, but for a control character, so it is escaped like the stray FF.
  // The literal is split because b is a hexadecimal digit and would otherwise belong to the escape
  // before it. Escaped, the word takes 14 columns and is not cut.
  const std::string odd =
      "a\xff\xc2\x85"
      "b";  // a stray byte and a C1 control
  // tolerance wants both of these, so with them in place the word behind --floor is the one thing
  // left to refuse.
  const Args tolerances = {"--r-tol", "1", "--c-tol", "5"};
  // The dashes of an unknown option count towards the 60 columns: 2 dashes, 55 letters and 3 dots.
  // The file name of --profile has a limit of 4096 instead, 4093 letters and 3 dots. With -o the
  // ending .gif is what gets the name refused, yet it falls in the part cut off.
  const struct {
    Args args;
    // A string and not a literal, because the lines are put together from the cut word when the
    // test runs.
    std::string line;
  } cases[] = {
      {Concat({"analyze"}, Concat(kDesign, {"--kd", huge})),
       "morva analyze: option --kd wants a number, not \"" + cut + "\""},
      {Concat({"analyze"}, Concat(kDesign, {"--kd", odd})),
       "morva analyze: option --kd wants a number, not \"a\\xFF\\xC2\\x85b\""},
      {Concat({"analyze"}, Concat(kDesign, {"--loop", huge})),
       "morva analyze: option --loop wants active or passive, not \"" + cut + "\""},
      {Concat({"analyze"}, Concat(kDesign, {"--detector", huge})),
       "morva analyze: option --detector wants a number, not \"" + cut + "\""},
      {Concat({"analyze"}, Concat(kDesign, {"--" + huge})),
       "morva analyze: unknown option --" + std::string(55, 'w') + "..."},
      {Concat({"analyze"}, Concat(kDesign, {huge})), "morva analyze: unexpected argument " + cut},
      {{huge}, "morva: unknown command " + cut},
      {{"--headless", "--script", "k", "--now", huge},
       "morva: option --now wants \"YYYY-MM-DD HH:MM:SS\", not \"" + cut + "\""},
      {Concat({"tolerance"}, Concat(kDesign, {"--r-tol", huge, "--c-tol", "5"})),
       "morva tolerance: option --r-tol wants a percentage from 0 to below 100, not \"" + cut +
           "\""},
      {Concat({"tolerance"}, Concat(kDesign, Concat(tolerances, {"--floor", huge}))),
       "morva tolerance: option --floor wants a level from -500 to +300 dBc/Hz, not \"" + cut +
           "\""},
      {Concat({"plot", huge, "-o", "x.png"}, kDesign),
       "morva plot: KIND wants bode or step, not \"" + cut + "\""},
      {Concat({"plot", "bode", "-o", huge + ".gif"}, kDesign),
       "morva plot: option -o wants a file name ending in .png or .csv, not \"" + cut + "\""},
      {{"dump", "picture.png", "--background", huge},
       "morva dump: option --background Value " + cut + " not in range 0 to 15"},
      {{"jitter", "--carrier", "1E6", "--profile", huge},
       "morva jitter: " + std::string(4093, 'w') + "...: cannot open: File name too long"},
  };
  for (const auto& c : cases) {
    const Outcome o = Parse(c.args);
    EXPECT_EQ(o.status, 2) << c.line;
    // The exact comparison also bounds the length: none of the 128 KiB may follow behind the
    // shortened word.
    EXPECT_EQ(o.err, c.line + "\n");
  }
}

// The words of a complaint are found however the line holds them: a word
// given twice and said twice, a word inside a longer one, two words side by
// side, a short word of bytes that are no UTF-8 said many times, and the
// line's own text kept as it is around them.
TEST(CommandLine, AComplaintShowsEachWordWhereverItStands) {
  // Ten letters over the limit of 60, so this word is shown as cut_a.
  const std::string a(70, 'a');
  // The control byte stands behind 65 letters, beyond the 57 that are kept, so no \x01 appears in
  // cut_b.
  const std::string b = std::string(65, 'b') + "\x01";
  const std::string cut_a = std::string(57, 'a') + "...";
  const std::string cut_b = std::string(57, 'b') + "...";
  // In the third case the longer word holds the shorter one. It must be replaced as a whole,
  // giving x, 56 letters and the dots; taking the inner word first would leave an x and a y round
  // cut_a. The run of 69 letters is one short of the given word, so it is the line's own text and
  // stays whole, although it is longer than 60. A short word without odd bytes comes out
  // unchanged.
  const struct {
    Args words;
    std::string problem;
    std::string shown;
  } cases[] = {
      {{a}, "not \"" + a + "\"", "not \"" + cut_a + "\""},
      {{a, a}, a + " and " + a, cut_a + " and " + cut_a},
      {{a, "x" + a + "y"}, "x" + a + "y or " + a, "x" + std::string(56, 'a') + "... or " + cut_a},
      {{a, b}, a + b, cut_a + cut_b},
      {{b}, "got " + b, "got " + cut_b},
      {{"\xff"}, "\xff, \xff and \xff", "\\xFF, \\xFF and \\xFF"},
      {{a}, std::string(69, 'a'), std::string(69, 'a')},
      {{"short"}, "not \"short\"", "not \"short\""},
  };
  for (const auto& c : cases) {
    // A new app for each case, so that it holds the words of that case and no others.
    CLI::App app;
    // The app has no options of its own. Without this the parse would throw on the first word
    // instead of keeping it.
    app.allow_extras();
    Args given = c.words;
    // The parse of a vector in CLI11 takes the words from the back, so they are reversed to be
    // read in the order given.
    std::reverse(given.begin(), given.end());
    app.parse(given);
    // ShownProblem is called directly with a made-up complaint, which allows arrangements of words
    // that no real option's message would give.
    EXPECT_EQ(ShownProblem(app, c.problem), c.shown) << c.problem;
  }
}

// Through the built program: the statuses reach the shell.
TEST(CommandLineProgram, StatusesAndLines) {
  const testing::TempDir dir("morva-command-line");
  const struct {
    Args args;
    int status;
    // The start of the standard output is enough, as the commit in the version line changes from
    // build to build and the help text is tested above.
    const char* out_starts;
    const char* err;
  } cases[] = {
      {{"--version"}, 0, "morva 2.00 (commit ", ""},
      {{"plot", "--help"}, 0, "Draw the Bode plot", ""},
      {Concat({"analyze"}, Concat(kDesign, {"--loop", "act\nive"})), 2, "",
       "morva analyze: option --loop wants active or passive, not \"act\\x0Aive\"\n"},
      {Concat({"analyze"}, Concat(kDesign, {"--r1", "0"})), 3, "",
       "morva: error 11: Division by Zero\n"},
  };
  for (const auto& c : cases) {
    // The program runs as a process of its own, and what it wrote is read back from stdout.txt and
    // stderr.txt in the temporary directory before the next case runs.
    const auto run = testing::RunMorva(dir.path(), c.args, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run.status, c.status);
    // rfind with a position of 0 can match at the start alone, which makes it a test of how the
    // text begins; an empty start fits any text.
    EXPECT_EQ(dir.Read("stdout.txt").rfind(c.out_starts, 0), 0u) << dir.Read("stdout.txt");
    // The standard error is compared whole, so for version and help it must be empty.
    EXPECT_EQ(dir.Read("stderr.txt"), c.err);
  }
}

}  // namespace
}  // namespace morva
