/*
 * Renders filled-in design records through PrintDocumentation into printer channels and compares
 * the bytes that come out. Report runs one record through a fresh in-memory printer at a fixed
 * time, and Lines cuts that text so that a test can address one line by its index. The worked
 * example's full report is the reference: the other tests change a value in a copy of that record,
 * break the printer, or strip the control lines, and then check how the result differs from it.
 * The record's values are printed as they stand, so changing one input does not recompute the
 * values derived from it.
 */
#include "files/documentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "design/constants.h"
#include "files/memory_channel.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"
#include "worked_example.h"

namespace morva {
namespace {

using testing::WorkedExample;

// The six parts all differ, so a swapped month and day or hour and minute would show in the
// heading, which must read 03-04-2026 05:06:07.
const DateTime kNow{2026, 3, 4, 5, 6, 7};

// The printer is new on each call, so the result holds exactly one report and line indexes count
// from its first byte.
std::string Report(const DesignRecord& record) {
  MemoryPrinterChannel printer;
  PrintDocumentation(record, printer, kNow);
  return printer.bytes;
}

// The report's lines without their CR LF ends.
std::vector<std::string> Lines(const std::string& bytes) {
  // CR LF ends a line rather than separating two, so text that closes with CR LF gives no empty
  // last entry. For example, "a\r\n\r\n" gives "a" and "".
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // The marker makes an unfinished last line differ from its expected text; without it a lost
      // CR LF at the end would go unnoticed.
      lines.push_back(bytes.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The escape byte and the E are separate literals because a hex escape takes in every hex digit
// after it, and E is one. Trailing blanks belong to the expected bytes. The numbers agree with
// each other: R1 * C1 = 15000 * 0.047 uF = 705 uS for T1, and R2 * C1 = 1000 * 0.047 uF = 47 uS
// for T2, which puts F2 at 1 / (2 * pi * T2) = 3386.28 HZ.
constexpr const char* kWorkedExampleReport =
    "\x1b"
    "E\r\n"
    "\r\n"
    "        MORVA Version 2.00\r\n"
    "\r\n"
    "          2ND ORDER PLL DESIGN DOCUMENTATION   03-04-2026  05:06:07\r\n"
    "\r\n"
    "                             TYPE II 2ND ORDER\r\n"
    "\r\n"
    "                         Analog Sinewave Det   Active \r\n"
    "\r\n"
    "     Damping Factor  DF =      0.700    \r\n"
    "     Natural Freq.   FN =   4739.440  HZ\r\n"
    "     0dB Gain Freq   FX =   7310.420  HZ\r\n"
    "     3dB Loop BW     F3 =   9709.660  HZ\r\n"
    "     Lockin Range    FL =   6633.330  HZ\r\n"
    "     Lockin  Time    TL =     33.581 uS\r\n"
    "     Tracking Range  FT =  14501.000  HZ\r\n"
    "     Pullin Range    FP =  35708.700  HZ\r\n"
    "     Pullin Time     TP =      1.362 mS\r\n"
    "     Ref. Frequency  FR =      0.500 MHZ\r\n"
    "     Ref. Suppression   =    -37.545 dB\r\n"
    "     Noise (N,BW,FR)    =     15.466 dB\r\n"
    "     Noise Bandwidth    =  15738.800  HZ\r\n"
    "     Noise VCO          =    -27.541 dB @ .1 F3\r\n"
    "     Phase Margin  @ FX =     65.146 Deg  \r\n"
    "     Gain Margin     LO =     36.964 dB  \r\n"
    "     Gain Margin     HI =     29.362 dB  \r\n"
    "     First Pole      F1 =      0.0023 HZ\r\n"
    "     First Zero      F2 =   3386.2800 HZ\r\n"
    "     Freq. Division   N =    400.000\r\n"
    "     DC Gain         KA =     10.000\r\n"
    "     O.L. OpAmp Gain KO =      0.100 M\r\n"
    "     VCO Tuning      KV =      5.000 MHZ/V\r\n"
    "     Phase Detector  KD =      0.796 V/Rad\r\n"
    "                     T1 =    705.000 uS\r\n"
    "                     T2 =     47.000 uS\r\n"
    "                     R1 =  15000.000 Ohms\r\n"
    "                     C1 =      0.047 uF\r\n"
    "                     R2 =   1000.000 Ohms\r\n"
    "\f\r\n";

TEST(PrintDocumentation, WorkedExampleByteForByte) {
  EXPECT_EQ(Report(WorkedExample()), kWorkedExampleReport);
}

// The two types choose the text of two heading lines. The active loop prints as TYPE II and the
// passive one as TYPE I, while the detector number picks the caption.
TEST(PrintDocumentation, LoopAndDetectorCaptionLines) {
  struct Case {
    float loop_type;
    float detector_type;
    const char* type_line;
    const char* caption_line;
  };
  const Case cases[] = {
      {kActiveLoop, 4, "                             TYPE II 2ND ORDER",
       "                      EX-OR Sequential P/F Det   Active "},
      {kPassiveLoop, 5, "                             TYPE I 2ND ORDER",
       "                      JK M-S Flip Flop P/F Det  Passive "},
      {kPassiveLoop, 6, "                             TYPE I 2ND ORDER",
       "                          Tri-State P/F Det  Passive "},
      {kActiveLoop, 2, "                             TYPE II 2ND ORDER",
       "                        Analog Triangular Det   Active "},
  };
  for (const Case& c : cases) {
    // Only the type fields are replaced, so a passive case still carries the active example's
    // numbers. That does no harm here, as just the heading is compared.
    DesignRecord r = WorkedExample();
    r.loop_type = c.loop_type;
    r.detector_type = c.detector_type;
    const auto lines = Lines(Report(r));
    // Stops the test before a short report is indexed out of range. Index 0 is the reset line, so
    // the loop type is at 6 and the caption at 8.
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[6], c.type_line) << "detector " << c.detector_type;
    EXPECT_EQ(lines[8], c.caption_line) << "detector " << c.detector_type;
  }
}

// Each case changes one value and names the one line that must change.
TEST(PrintDocumentation, UnitsSwitchAtTheirBounds) {
  struct Case {
    const char* what;
    // Edits a fresh copy of the worked example in the record's base units: seconds, farads, ohms
    // and hertz. KV is the exception, held as 2 * pi times the printed HZ/V.
    std::function<void(DesignRecord&)> change;
    const char* line;
  };
  // Bounds differ by value: frequencies turn to MHZ at 100000, resistors to MOhms only at 1000000.
  // For KV the stored number decides: 15000 * 2 * pi is about 94248 and stays in HZ/V, while 16000
  // * 2 * pi is about 100531 and prints as 0.016 MHZ/V. As a float, 2.0005 lies slightly below the
  // half, yet prints as 2.001 because it is first taken to seven digits, 2.000500. T2 has no unit
  // above mS, so 2000 s becomes 2000000.000, eleven characters in a field of ten, and gets a
  // leading percent sign.
  const Case cases[] = {
      // Single-precision values round from the seven digits they hold.
      {"a half in the seventh digit", [](DesignRecord& r) { r.DF = 2.0005f; },
       "     Damping Factor  DF =      2.001    "},
      {"a half of the last decimal", [](DesignRecord& r) { r.DF = 0.0005f; },
       "     Damping Factor  DF =      0.001    "},
      {"below a half of the last decimal", [](DesignRecord& r) { r.DF = 0.00049f; },
       "     Damping Factor  DF =      0.000    "},
      {"FT in MHz", [](DesignRecord& r) { r.FT = 123456.7f; },
       "     Tracking Range  FT =      0.123 MHZ"},
      {"F3 just below the bound", [](DesignRecord& r) { r.F3 = 99999.5f; },
       "     3dB Loop BW     F3 =  99999.500  HZ"},
      {"F3 on the bound", [](DesignRecord& r) { r.F3 = 100000; },
       "     3dB Loop BW     F3 =      0.100 MHZ"},
      {"FN in MHz", [](DesignRecord& r) { r.FN = 123456789.0f; },
       "     Natural Freq.   FN =    123.457 MHZ"},
      {"FP in MHz", [](DesignRecord& r) { r.FP = 224364; },
       "     Pullin Range    FP =      0.224 MHZ"},
      {"noise bandwidth in MHz", [](DesignRecord& r) { r.noise_bandwidth = 2500000; },
       "     Noise Bandwidth    =      2.500 MHZ"},
      {"FR in Hz", [](DesignRecord& r) { r.FR = 99999; },
       "     Ref. Frequency  FR =  99999.000  HZ"},
      {"FR in MHz", [](DesignRecord& r) { r.FR = 1234567890.0f; },
       "     Ref. Frequency  FR =   1234.568 MHZ"},
      {"TL in uS", [](DesignRecord& r) { r.TL = 0.0005f; },
       "     Lockin  Time    TL =    500.000 uS"},
      {"TL on 1 ms", [](DesignRecord& r) { r.TL = 0.001f; },
       "     Lockin  Time    TL =      1.000 mS"},
      {"TL on 1 s", [](DesignRecord& r) { r.TL = 1; }, "     Lockin  Time    TL =      1.000  S"},
      {"TL stays in seconds", [](DesignRecord& r) { r.TL = 250000; },
       "     Lockin  Time    TL = 250000.000  S"},
      {"TP in seconds", [](DesignRecord& r) { r.TP = 1; },
       "     Pullin Time     TP =      1.000  Sec"},
      {"TP just below the megasecond", [](DesignRecord& r) { r.TP = 99999; },
       "     Pullin Time     TP =  99999.000  Sec"},
      {"TP in megaseconds", [](DesignRecord& r) { r.TP = 250000; },
       "     Pullin Time     TP =      0.250 MegS"},
      {"T1 in mS", [](DesignRecord& r) { r.T1 = 0.5f; }, "                     T1 =    500.000 mS"},
      {"T1 in seconds", [](DesignRecord& r) { r.T1 = 2.5f; },
       "                     T1 =      2.500  S"},
      {"T1 in megaseconds", [](DesignRecord& r) { r.T1 = 100000; },
       "                     T1 =      0.100 MegS"},
      {"T2 on 1 ms", [](DesignRecord& r) { r.T2 = 0.001f; },
       "                     T2 =      1.000 mS"},
      {"T2 has no seconds", [](DesignRecord& r) { r.T2 = 2.5f; },
       "                     T2 =   2500.000 mS"},
      {"T2 too wide for the field", [](DesignRecord& r) { r.T2 = 2000; },
       "                     T2 = %2000000.000 mS"},
      {"C1 in pF", [](DesignRecord& r) { r.C1 = 4.7e-9f; },
       "                     C1 =   4700.000 pF"},
      {"C1 just below 1E-08", [](DesignRecord& r) { r.C1 = 9.9e-9f; },
       "                     C1 =   9900.000 pF"},
      {"C1 on 1E-08", [](DesignRecord& r) { r.C1 = 1e-8f; },
       "                     C1 =      0.010 uF"},
      {"R1 on the screens' bound", [](DesignRecord& r) { r.R1 = 100000; },
       "                     R1 = 100000.000 Ohms"},
      {"R1 just below the report's bound", [](DesignRecord& r) { r.R1 = 999999; },
       "                     R1 = 999999.000 Ohms"},
      {"R1 on the report's bound", [](DesignRecord& r) { r.R1 = 1000000; },
       "                     R1 =      1.000 MOhms"},
      {"R2 in megohms", [](DesignRecord& r) { r.R2 = 2200000; },
       "                     R2 =      2.200 MOhms"},
      {"KV just below the bound",
       [](DesignRecord& r) { r.KV = static_cast<float>(15000 * 2 * PI); },
       "     VCO Tuning      KV =  15000.000  HZ/V"},
      {"KV above about 15915.5 Hz/V",
       [](DesignRecord& r) { r.KV = static_cast<float>(16000 * 2 * PI); },
       "     VCO Tuning      KV =      0.016 MHZ/V"},
      {"KV of 20000 Hz/V", [](DesignRecord& r) { r.KV = static_cast<float>(20000 * 2 * PI); },
       "     VCO Tuning      KV =      0.020 MHZ/V"},
      {"N in millions", [](DesignRecord& r) { r.N = 123456; },
       "     Freq. Division   N =      0.123 M"},
      {"KO of the passive loop", [](DesignRecord& r) { r.KO = 1; },
       "     O.L. OpAmp Gain KO =      1.000"},
      {"KA in millions", [](DesignRecord& r) { r.KA = 100000; },
       "     DC Gain         KA =      0.100 M"},
      {"F1 in MHz", [](DesignRecord& r) { r.F1 = 100000; },
       "     First Pole      F1 =      0.100 MHZ"},
      {"F2 with four decimals", [](DesignRecord& r) { r.F2 = 211.642f; },
       "     First Zero      F2 =    211.6420 HZ"},
      {"a negative phase margin", [](DesignRecord& r) { r.phase_margin = -5.25f; },
       "     Phase Margin  @ FX =     -5.250 Deg  "},
      {"passive gain margin LO", [](DesignRecord& r) { r.gain_margin_lo = 0; },
       "     Gain Margin     LO =      0.000 dB  "},
  };
  const std::vector<std::string> base = Lines(Report(WorkedExample()));
  for (const Case& c : cases) {
    // Starting again from the example keeps one case's change out of the next.
    DesignRecord r = WorkedExample();
    c.change(r);
    const std::vector<std::string> lines = Lines(Report(r));
    // Equal counts keep base[i] in range below, and show that a change of unit never adds or drops
    // a line.
    ASSERT_EQ(lines.size(), base.size()) << c.what;
    std::string changed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Collects each differing line with a bar after it, so the comparison fails both when a
      // second line changes and when none does.
      if (lines[i] != base[i]) changed += lines[i] + "|";
    }
    EXPECT_EQ(changed, std::string(c.line) + "|") << c.what;
  }
}

// Type 7 has no caption of its own, so the call without a caption must fail, while the overload
// that is handed one can still print.
TEST(PrintDocumentation, DetectorWithoutCaption) {
  DesignRecord r = WorkedExample();
  r.detector_type = 7;
  MemoryPrinterChannel printer;
  try {
    PrintDocumentation(r, printer, kNow);
    ADD_FAILURE() << "a detector type without caption printed";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, err::kIllegalFunctionCall);
  }
  // Not even the reset line may go out, so the caption has to be settled before the first byte is
  // sent.
  EXPECT_EQ(printer.bytes, "");

  // The caption the results page drew last is printed instead.
  PrintDocumentation(r, DetectorCaption{" Tri-State P/F Det ", 26}, printer, kNow);
  // The same printer is used again; index 8 is right only because the failed call left it empty.
  EXPECT_EQ(Lines(printer.bytes)[8], "                          Tri-State P/F Det   Active ");
  EXPECT_THROW(PrintDocumentation(r, DetectorCaption{"", 0}, printer, kNow), RunError);
}

// A printer that takes a number of bytes and then fails with a code.
class FailingPrinter : public PrinterChannel {
 public:
  FailingPrinter(std::size_t accepted, int code) : accepted_(accepted), code_(code) {}
  // The count is checked before the byte is stored, so with a limit of 100 the 101st byte fails
  // and exactly 100 are kept. Declaring this override hides the base class's other Send overloads,
  // which the using line brings back.
  void Send(std::uint8_t byte) override {
    if (bytes.size() == accepted_) Fail(code_);
    bytes.push_back(static_cast<char>(byte));
  }
  using PrinterChannel::Send;
  std::string bytes;

 private:
  std::size_t accepted_;
  int code_;
};

TEST(PrintDocumentation, FailuresKeepWhatWasSent) {
  const std::string full = Report(WorkedExample());
  FailingPrinter printer(100, err::kOutOfPaper);
  try {
    PrintDocumentation(WorkedExample(), printer, kNow);
    ADD_FAILURE() << "the printer failure was lost";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, err::kOutOfPaper);
  }
  // Bytes sent before the failure stay as they were, and nothing follows them.
  EXPECT_EQ(printer.bytes, full.substr(0, 100));

  // A value too large for single precision once scaled is an overflow; the
  // lines before it are already printed.
  DesignRecord r = WorkedExample();
  // Fits a float, whose largest value is about 3.4e38, but T2 is printed in mS and 3e38 * 1000 =
  // 3e41 does not.
  r.T2 = 3e38f;
  MemoryPrinterChannel memory;
  try {
    PrintDocumentation(r, memory, kNow);
    ADD_FAILURE() << "the overflow was lost";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, err::kOverflow);
  }
  // The search text includes the line's leading blanks, so the cut falls at the start of the T2
  // line: no part of it, and no closing form feed, is sent.
  EXPECT_EQ(memory.bytes, full.substr(0, full.find("                     T2 =")));
}

// Each block ends its channel's life before the file is opened again or read, so the second report
// must be added after the first rather than replace it.
TEST(PrintDocumentation, PrinterFilesAreAppendedAndFaultsRaised) {
  testing::TempDir dir;
  {
    FilePrinterChannel lpt1((dir / "LPT1.PRN").string());
    PrintDocumentation(WorkedExample(), lpt1, kNow);
  }
  {
    FilePrinterChannel lpt1((dir / "LPT1.PRN").string());
    PrintDocumentation(WorkedExample(), lpt1, kNow);
  }
  EXPECT_EQ(dir.Read("LPT1.PRN"), std::string(kWorkedExampleReport) + kWorkedExampleReport);

  // This device opens normally but refuses every write for lack of space. The channel is created
  // outside the try block, so the error has to come out of PrintDocumentation itself and cannot
  // wait for the channel's destruction.
  FilePrinterChannel full("/dev/full");
  try {
    PrintDocumentation(WorkedExample(), full, kNow);
    ADD_FAILURE() << "writing to a full device succeeded";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, err::kDiskFull);
  }
  // Nothing is sent in these two checks: opening the channel must already raise the error.
  EXPECT_EQ(
      testing::ErrorCode([&] { FilePrinterChannel((dir / "no/such/dir/LPT1.PRN").string()); }),
      err::kDeviceUnavailable);
  EXPECT_EQ(testing::ErrorCode([&] { FilePrinterChannel lpt(dir.path().string()); }),
            err::kDeviceUnavailable);  // a folder is no printer
}

TEST(DocumentationText, DropsThePrinterControlLines) {
  const std::string text = DocumentationText(kWorkedExampleReport);
  std::string expected = kWorkedExampleReport;
  // The first four bytes are ESC, E, CR and LF; the last three are form feed, CR and LF.
  expected = expected.substr(4, expected.size() - 4 - 3);  // without reset and form feed lines
  std::string lf;
  for (char c : expected) {
    if (c != '\r') lf += c;
  }
  EXPECT_EQ(text, lf);
  // Checks the start without the computed text: one LF, 8 blanks, 18 characters of title and one
  // LF make 28.
  EXPECT_EQ(text.substr(0, 28), "\n        MORVA Version 2.00\n");
}

}  // namespace
}  // namespace morva
