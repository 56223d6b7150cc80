/*
 * Runs the report command end to end and checks its exit status, output and error text. The tests
 * that need a good design file first have analyze or synthesize save one, then let report read it
 * back by name, so the file format is checked from both sides. Each test works in a temporary
 * directory of its own, and the saving call must come before the report that reads its file. A
 * fixed --now makes the date in the heading predictable. Refused input must give status 2 or 3 and
 * leave standard output empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "files/documentation.h"
#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::InDirectory;
using testing::TempDir;

using testing::Call;
using Outcome = testing::Result;

// Options and values of the analysis, without --save, so that each test can append its own target
// through With.
const std::vector<std::string> kWorkedExample = {
    "--loop", "active", "--detector", "1",   "--r1", "15000", "--c1", "4.7e-8",
    "--r2",   "1000",   "--kv",       "5e6", "--kd", "0.796", "--ka", "10",
    "--ko",   "100000", "--n",        "400", "--fr", "500000"};

// Takes args by value, so the shared kWorkedExample is copied and stays unchanged for the other
// tests.
std::vector<std::string> With(std::vector<std::string> args,
                              std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// Compared as a whole, so the column widths and the blanks at line ends count too. Some figures
// can be checked by hand: T1 = R1 * C1 = 15000 * 4.7e-8 = 705 uS, and T2 = R2 * C1 = 1000 * 4.7e-8
// = 47 uS.
constexpr const char* kWorkedExampleText =
    "\n"
    "        MORVA Version 2.00\n"
    "\n"
    "          2ND ORDER PLL DESIGN DOCUMENTATION   12-24-2026  02:41:22\n"
    "\n"
    "                             TYPE II 2ND ORDER\n"
    "\n"
    "                         Analog Sinewave Det   Active \n"
    "\n"
    "     Damping Factor  DF =      0.700    \n"
    "     Natural Freq.   FN =   4739.440  HZ\n"
    "     0dB Gain Freq   FX =   7310.420  HZ\n"
    "     3dB Loop BW     F3 =   9709.660  HZ\n"
    "     Lockin Range    FL =   6633.333  HZ\n"
    "     Lockin  Time    TL =     33.581 uS\n"
    "     Tracking Range  FT =  14500.990  HZ\n"
    "     Pullin Range    FP =  35708.670  HZ\n"
    "     Pullin Time     TP =      1.362 mS\n"
    "     Ref. Frequency  FR =      0.500 MHZ\n"
    "     Ref. Suppression   =    -37.545 dB\n"
    "     Noise (N,BW,FR)    =     15.466 dB\n"
    "     Noise Bandwidth    =  15738.770  HZ\n"
    "     Noise VCO          =    -27.541 dB @ .1 F3\n"
    "     Phase Margin  @ FX =     65.146 Deg  \n"
    "     Gain Margin     LO =     36.964 dB  \n"
    "     Gain Margin     HI =     29.362 dB  \n"
    "     First Pole      F1 =      0.0023 HZ\n"
    "     First Zero      F2 =   3386.2750 HZ\n"
    "     Freq. Division   N =    400.000\n"
    "     DC Gain         KA =     10.000\n"
    "     O.L. OpAmp Gain KO =      0.100 M\n"
    "     VCO Tuning      KV =      5.000 MHZ/V\n"
    "     Phase Detector  KD =      0.796 V/Rad\n"
    "                     T1 =    705.000 uS\n"
    "                     T2 =     47.000 uS\n"
    "                     R1 =  15000.000 Ohms\n"
    "                     C1 =      0.047 uF\n"
    "                     R2 =   1000.000 Ohms\n";

TEST(ReportCommand, SavedWorkedExampleReportsItsFigures) {
  TempDir dir;
  // Declared after dir, so it is destroyed first, before the directory it refers to.
  InDirectory here(dir.path());
  const Outcome saved = Call("analyze", With(kWorkedExample, {"--save", "test"}));
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The order of the values is fixed: R1, C1, R2, KA, KD, KO, KV, FR, N, then 0 for an active loop
  // and the detector number. C1 and KD show the digits of their nearest single-precision values,
  // which is why .796 comes back as .796000003814697.
  EXPECT_EQ(dir.Read("TEST.MRV"),
            "15000\r\n4.70000003360838D-08\r\n1000\r\n10\r\n.796000003814697\r\n100000\r\n"
            "4999999.9147092\r\n500000\r\n400\r\n0\r\n1\r\n");

  // The file was saved as "test" and is asked for here as "TEST", below again as "test"; both
  // spellings must find TEST.MRV.
  const Outcome text = Call("report", {"TEST", "--now", "2026-12-24 02:41:22"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, kWorkedExampleText);

  const Outcome raw = Call("report", {"--raw", "test", "--now", "2026-12-24 02:41:22"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  // The literal is split because a hex escape takes in every hex digit after it: "\x1bE" would be
  // read as one escape, not as ESC followed by the letter E.
  EXPECT_EQ(raw.out.substr(0, 4),
            "\x1b"
            "E\r\n");
  EXPECT_EQ(raw.out.substr(raw.out.size() - 3), "\f\r\n");
  // Ties the two forms together: with the printer codes taken out, the raw output must equal the
  // plain report.
  EXPECT_EQ(DocumentationText(raw.out), text.out);
}

TEST(ReportCommand, SavedPassiveSynthesis) {
  TempDir dir;
  InDirectory here(dir.path());
  const Outcome saved =
      Call("synthesize", {"--loop", "passive", "--detector", "5",      "--bw",   "10000", "--df",
                          "0.707",  "--kv",    "5e6",        "--kd",   "0.796",  "--ka",  "10",
                          "--n",    "400",     "--fr",       "500000", "--save", "Lag"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  std::istringstream file(dir.Read("LAG.MRV"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Fatal on failure, since the checks below index up to lines[10]. The closing line end adds no
  // twelfth entry, and getline splits at \n only, so each entry keeps its \r.
  ASSERT_EQ(lines.size(), 11u);
  // No --ko was given, and KO is stored as 1 for this passive loop; the next two entries are the
  // loop kind, 1 for passive, and the detector.
  EXPECT_EQ(lines[5], "1\r");
  EXPECT_EQ(lines[9], "1\r");
  EXPECT_EQ(lines[10], "5\r");

  const Outcome report = Call("report", {"lag", "--now", "2026-01-02 03:04:05"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\n                             TYPE I 2ND ORDER\n"),
            std::string::npos);
  EXPECT_NE(report.out.find("\n                      JK M-S Flip Flop P/F Det  Passive \n"),
            std::string::npos);
  EXPECT_NE(report.out.find("\n     Gain Margin     LO =      0.000 dB  \n"), std::string::npos);
  // A KO of 1 prints without the M that 100000 gets in the worked example (0.100 M).
  EXPECT_NE(report.out.find("\n     O.L. OpAmp Gain KO =      1.000\n"), std::string::npos);
}

TEST(ReportCommand, Failures) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // written as BAD.MRV when not null
    int status;
    // The exact error text, or null when any message will do.
    const char* err;
  };
  // Status 3 goes with a design that cannot be read or computed, 2 with a wrong command line. The
  // rows separated by commas get past the reading of eleven values, so commas serve as well as
  // line ends; each has one bad value, such as x for KO or 0 for R1.
  const Case cases[] = {
      {"no such file", {"missing"}, nullptr, 3, "morva: error 53: File not Found\n"},
      {"short file",
       {"bad"},
       "15000\r\n4.7E-08\r\n",
       3,
       "morva: error 62: Input past End of File\n"},
      {"a word",
       {"bad"},
       "15000,4.7E-08,1000,10,.796,x,1,1,1,0,1",
       3,
       "morva: error 2: Incorrect Data Entry or Missing Data\n"},
      {"no R1",
       {"bad"},
       "0,4.7E-08,1000,10,.796,1E5,5E6,5E5,400,0,1",
       3,
       "morva: error 11: Division by Zero\n"},
      {"a detector without caption",
       {"bad"},
       "15000,4.7E-08,1000,10,.796,1E5,5E6,5E5,400,0,7",
       3,
       "morva: error 5: Illegal Function Call\n"},
      {"bad name", {"a*b"}, nullptr, 3, "morva: error 64: No Name Specified\n"},
      {"no file named", {}, nullptr, 2, nullptr},
      {"two files", {"a", "b"}, nullptr, 2, nullptr},
      {"unknown option", {"a", "--colour"}, nullptr, 2, nullptr},
      {"--now without value", {"a", "--now"}, nullptr, 2, nullptr},
      {"--now not a time", {"a", "--now", "yesterday"}, nullptr, 2, nullptr},
      {"--now out of range", {"a", "--now", "2026-13-01 00:00:00"}, nullptr, 2, nullptr},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so a BAD.MRV from an earlier row cannot be found by a later
    // one.
    TempDir dir;
    InDirectory here(dir.path());
    if (c.file) dir.Write("BAD.MRV", c.file);
    const Outcome outcome = Call("report", c.args);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    if (c.err) {
      EXPECT_EQ(outcome.err, c.err) << c.what;
    } else {
      EXPECT_NE(outcome.err, "") << c.what;
    }
    EXPECT_EQ(outcome.out, "") << c.what;
  }
}

TEST(ReportCommand, NowTakesOnlyRealDatesInItsLayout) {
  TempDir dir;
  InDirectory here(dir.path());
  // One good file serves all rows, so a refusal below can come only from the --now value.
  ASSERT_EQ(Call("analyze", With(kWorkedExample, {"--save", "test"})).status, 0);
  struct Case {
    const char* now;
    const char* header;  // nullptr: refused as bad input
  };
  // 2000 is a leap year because 400 divides it, while 1900 is not and 2026 has no February 29. The
  // later rows break the layout alone: missing leading zeros, extra blanks, a T or a sign.
  const Case cases[] = {
      {"2024-02-29 23:59:59", "02-29-2024  23:59:59"},
      {"2000-02-29 00:00:00", "02-29-2000  00:00:00"},
      {"0999-12-31 00:00:00", "12-31-0999  00:00:00"},
      {"2026-02-29 00:00:00", nullptr},
      {"1900-02-29 00:00:00", nullptr},
      {"2026-04-31 00:00:00", nullptr},
      {"2026-12-32 00:00:00", nullptr},
      {"2026-00-10 00:00:00", nullptr},
      {"2026-12-24 24:00:00", nullptr},
      {"2026-12-24 12:60:00", nullptr},
      {"2026-2-3 1:2:3", nullptr},
      {" 2026-12-24 02:41:22", nullptr},
      {"2026-12-24  02:41:22", nullptr},
      {"2026-12-24T02:41:22", nullptr},
      {"+2026-12-24 02:41:22", nullptr},
      {"2026-12-24 02:41:22 ", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const Outcome report = Call("report", {"test", "--now", c.now});
    if (c.header == nullptr) {
      EXPECT_EQ(report.status, 2) << "--now \"" << c.now << "\"";
      EXPECT_EQ(report.out, "") << "--now \"" << c.now << "\"";
      continue;
    }
    ASSERT_EQ(report.status, 0) << "--now \"" << c.now << "\": " << report.err;
    // The line end is part of the search, so nothing may follow the time.
    EXPECT_NE(report.out.find(std::string("DOCUMENTATION   ") + c.header + "\n"), std::string::npos)
        << "--now \"" << c.now << "\"";
  }
}

TEST(ReportCommand, SaveIntoAMissingDirectory) {
  TempDir dir;
  InDirectory here(dir.path());
  const Outcome saved = Call("analyze", With(kWorkedExample, {"--save", "nodir/test"}));
  EXPECT_EQ(saved.status, 3);
  EXPECT_EQ(saved.err, "morva: error 76: Path not Found\n");
  // The failed save must leave nothing behind, neither the missing directory nor a file elsewhere.
  EXPECT_EQ(dir.Listing(), "");
}

}  // namespace
}  // namespace morva
