#pragma once

#include <string>

#include "design/captions.h"
#include "design/design_record.h"
#include "platform/backend.h"
#include "platform/printer.h"

namespace morva {

// Prints the one-page documentation report of the current design: a printer
// reset, the header with the date and time, the loop and detector captions,
// one line for every figure in the unit its size chooses, and a form feed;
// every line ended by CR LF. The figures must be current (the Bode plot has
// computed them). A value too large for its field is printed whole after a
// "%". Bytes already sent stay sent when the channel fails.
//
// This form takes the detector caption of the results page from the caption
// table; a detector type outside 1 to 6 has none and raises 5, as placing the
// results page title does when no caption was drawn before.
void PrintDocumentation(const DesignRecord& record, PrinterChannel& printer, const DateTime& now);

// This form prints the caption the results page shows, which for a detector
// type outside 1 to 6 is the one it drew last; a column below 1 raises 5.
void PrintDocumentation(const DesignRecord& record, const DetectorCaption& caption,
                        PrinterChannel& printer, const DateTime& now);

// The report's text lines without the printer's control lines (the reset
// before and the form feed after), each ended by a line feed: what
// `morva report` shows on a terminal.
std::string DocumentationText(const std::string& printer_bytes);

}  // namespace morva
