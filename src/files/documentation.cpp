#include "files/documentation.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "design/checked_math.h"
#include "design/constants.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "platform/run_error.h"

namespace morva {

namespace {

constexpr std::string_view kPrinterReset =
    "\x1b"
    "E";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kLineEnd = "\r\n";

namespace words = unit_words;

// Megohms are worked out in single precision, as the record's values are
// held; a quotient too large for it is an overflow.
float Over(float value, float divisor) {
  return checked::Store(static_cast<double>(value) / divisor);
}

// One report line at a time, sent when it ends.
class Report {
 public:
  explicit Report(PrinterChannel& printer) : printer_(printer) {}

  // Blanks up to column `column`, counted from 1.
  Report& Column(int column) {
    while (static_cast<int>(line_.size()) < column - 1) line_ += ' ';
    return *this;
  }
  Report& Text(std::string_view text) {
    line_ += text;
    return *this;
  }
  // A line goes to the printer as it ends, so that the lines before a
  // failure are printed.
  void End() {
    printer_.Send(line_);
    printer_.Send(kLineEnd);
    printer_.Flush();
    line_.clear();
  }

  // A line of the figures: its label, the number in a "######.###" field (or
  // "######.####"), the unit text.
  void Value(std::string_view label, float number, std::string_view unit, int decimals = 3) {
    Text(label).Text(SingleField(number, 6, decimals)).Text(unit).End();
  }
  // The few numbers the report works out in double precision.
  void Value64(std::string_view label, double number, std::string_view unit) {
    Text(label).Text(FixedField(number, 6, 3)).Text(unit).End();
  }
  // A value scaled into its unit, with that unit's word.
  void Value(std::string_view label, const Scaled& scaled, const UnitWords& units,
             int decimals = 3) {
    Text(label).Text(ScaledField(scaled, 6, decimals, units)).End();
  }
  void Frequency(std::string_view label, float hz) {
    Value(label, ScaleFrequency(hz), words::kFrequency);
  }
  // The filter's pole and zero get a fourth decimal in Hz.
  void PoleOrZero(std::string_view label, float hz) {
    const Scaled scaled = ScaleFrequency(hz);
    Value(label, scaled, words::kPoleOrZero, scaled.unit == 0 ? 4 : 3);
  }
  void Ratio(std::string_view label, float ratio) {
    Value(label, ScaleRatio(ratio), words::kRatio);
  }
  // Not ScaleResistance(ohms, true): that shows a NaN in ohms, where the
  // report has always failed on it as an overflow.
  void Resistance(std::string_view label, float ohms) {
    if (ohms < 1000000.0f) {
      Value(label, ohms, words::kReportResistance[0]);
    } else {
      Value(label, Over(ohms, 1000000.0f), words::kReportResistance[1]);
    }
  }

 private:
  PrinterChannel& printer_;
  std::string line_;
};

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

void PrintDocumentation(const DesignRecord& record, PrinterChannel& printer, const DateTime& now) {
  const auto caption = DetectorCaptionOf(record.detector_type);
  if (!caption) Fail(err::kIllegalFunctionCall);
  PrintDocumentation(record, *caption, printer, now);
}

void PrintDocumentation(const DesignRecord& r, const DetectorCaption& caption,
                        PrinterChannel& printer, const DateTime& now) {
  if (caption.column < 1) Fail(err::kIllegalFunctionCall);
  const bool passive = r.loop_type == kPassiveLoop;

  Report out(printer);
  out.Text(kPrinterReset).End();
  out.End();
  out.Column(9).Text("MORVA Version 2.00").End();
  out.End();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.year);
  out.Column(11).Text("2ND ORDER PLL DESIGN DOCUMENTATION");
  out.Column(48).Text(TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + year);
  out.Column(60)
      .Text(TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second))
      .End();
  out.End();
  out.Column(30).Text(passive ? "TYPE I 2ND ORDER" : "TYPE II 2ND ORDER").End();
  out.End();
  out.Column(caption.column).Text(caption.text).Text(LoopCaption(r.loop_type)).End();
  out.End();

  out.Value("     Damping Factor  DF = ", r.DF, "    ");
  out.Frequency("     Natural Freq.   FN = ", r.FN);
  out.Frequency("     0dB Gain Freq   FX = ", r.FX);
  out.Frequency("     3dB Loop BW     F3 = ", r.F3);
  out.Frequency("     Lockin Range    FL = ", r.FL);
  out.Value("     Lockin  Time    TL = ", ScaleTime(r.TL, TimeKind::TL), words::kLockinTime);
  out.Frequency("     Tracking Range  FT = ", r.FT);
  out.Frequency("     Pullin Range    FP = ", r.FP);
  out.Value("     Pullin Time     TP = ", ScaleTime(r.TP, TimeKind::TP), words::kReportPullinTime);
  {
    // The reference frequency in MHz is worked out in double precision, not
    // by ScaleFrequency (single precision, and an overflow on an infinite FR).
    constexpr std::string_view label = "     Ref. Frequency  FR = ";
    if (r.FR >= 100000.0f) {
      out.Value64(label, r.FR / 1000000.0, words::kFrequency[1]);
    } else {
      out.Value(label, r.FR, words::kFrequency[0]);
    }
  }
  out.Value("     Ref. Suppression   = ", r.ref_suppression, words::kDecibels);
  out.Value("     Noise (N,BW,FR)    = ", r.noise_n_bw_fr, words::kDecibels);
  out.Frequency("     Noise Bandwidth    = ", r.noise_bandwidth);
  out.Value("     Noise VCO          = ", r.vco_noise, std::string(words::kDecibels) + " @ .1 F3");
  out.Value("     Phase Margin  @ FX = ", r.phase_margin, PaddedWord(words::kDegrees, 6));
  out.Value("     Gain Margin     LO = ", r.gain_margin_lo, PaddedWord(words::kDecibels, 5));
  out.Value("     Gain Margin     HI = ", r.gain_margin_hi, PaddedWord(words::kDecibels, 5));
  out.PoleOrZero("     First Pole      F1 = ", r.F1);
  out.PoleOrZero("     First Zero      F2 = ", r.F2);
  out.Ratio("     Freq. Division   N = ", r.N);
  out.Ratio("     DC Gain         KA = ", r.KA);
  out.Ratio("     O.L. OpAmp Gain KO = ", r.KO);
  {
    // The unit is chosen on the held rad/s/V value, so MHZ/V starts at
    // about 15915.5 Hz/V; both numbers are worked out in double precision.
    // ScaleKV divides by 2 PI and then by 1000000, which can differ from
    // this single division in the last bit.
    constexpr std::string_view label = "     VCO Tuning      KV = ";
    if (r.KV >= 100000.0f) {
      out.Value64(label, r.KV / (2.0 * PI * 1000000.0), words::kKV[1]);
    } else {
      out.Value64(label, r.KV / (2.0 * PI), words::kKV[0]);
    }
  }
  out.Value("     Phase Detector  KD = ", r.KD, words::kReportVoltsPerRadian);
  out.Value("                     T1 = ", ScaleTime(r.T1, TimeKind::T1), words::kFilterTime);
  // T2 has no seconds line: from 1 ms up it stays in mS.
  out.Value("                     T2 = ", ScaleTime(r.T2, TimeKind::T2), words::kFilterTime);
  out.Resistance("                     R1 = ", r.R1);
  out.Value("                     C1 = ", ScaleCapacitance(r.C1), words::kCapacitance);
  out.Resistance("                     R2 = ", r.R2);
  out.Text(kFormFeed).End();
}

std::string DocumentationText(const std::string& printer_bytes) {
  std::string text;
  std::size_t start = 0;
  while (start < printer_bytes.size()) {
    std::size_t end = printer_bytes.find(kLineEnd, start);
    if (end == std::string::npos) end = printer_bytes.size();
    const std::string_view line(printer_bytes.data() + start, end - start);
    if (line != kPrinterReset && line != kFormFeed) {
      text += line;
      text += '\n';
    }
    start = end + kLineEnd.size();
  }
  return text;
}

}  // namespace morva
