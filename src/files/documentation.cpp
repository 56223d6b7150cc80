#include "files/documentation.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "design/figures.h"
#include "design/program_title.h"
#include "platform/run_error.h"

namespace morva {

namespace {

constexpr std::string_view kPrinterReset =
    "\x1b"
    "E";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kLineEnd = "\r\n";

using enum FigureId;

// The report's value lines in order: the value, the width its unit word is
// padded to, and the text after it.
struct Line {
  FigureId id;
  std::size_t unit_width = 0;
  std::string_view after = {};
};

constexpr Line kLines[] = {
    {DF, 4},
    {FN},
    {FX},
    {F3},
    {FL},
    {TL},
    {FT},
    {FP},
    {TP},
    {FR},
    {RefSuppression},
    {NoiseNBWFR},
    {NoiseBandwidth},
    {VcoNoise, 0, " @ .1 F3"},
    {PhaseMargin, 6},
    {GainMarginLO, 5},
    {GainMarginHI, 5},
    {F1},
    {F2},
    {N},
    {KA},
    {KO},
    {KV},
    {KD},
    {T1},
    {T2},
    {R1},
    {C1},
    {R2},
};

// The label of a value line: an indent of five, the report's label of the
// value (or its name right-aligned in the same 18 places), " = ".
std::string LineLabel(FigureId id) {
  const FigureInfo& f = FigureEntry(id);
  std::string label = "     ";
  if (f.report_label.empty()) {
    label.append(18 - f.name.size(), ' ');
    label += f.name;
  } else {
    label += f.report_label;
  }
  return label + " = ";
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
  // "######.####") and the unit text.
  void Value(const DesignRecord& r, const Line& line) {
    Text(LineLabel(line.id));
    Text(FigureText(r, line.id, FieldWidth::Report, line.unit_width)).Text(line.after).End();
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
  out.Column(9).Text(kProgramTitle).End();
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

  for (const Line& line : kLines) out.Value(r, line);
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
