#pragma once

#include <functional>
#include <string>

#include "dump/screen_dump.h"
#include "program/program.h"

namespace morva {

// One print job on the printer that a port's setting names (a path, or a
// command after '|'). The job opens the channel through the opener it is
// handed once it is ready to send; the channel is closed when the job is
// done. The status line then says how many bytes went where ("30117 bytes
// printed to ~/MORVA/LPT1.PRN", a file by its whole path), or that printing
// there failed, and the failure goes
// on to the error screen. While the printer keeps the job waiting, the
// window stays alive (the backend's WhileWaiting). A job that never opened
// the channel leaves the status line as it was. A job that fails raises a
// PrinterFault with its code, to go on at `resume` after the error screen.
void RunPrintJob(Program& program, const std::string& setting, Screen resume,
                 const std::function<void(const ChannelOpener&)>& job);

// The screen dump of the plot screens, on the port DISPLAY.CFG names, as a
// print job; pixels of the plot background that MORVA.CFG sets print as
// paper. After a failure the plot screen is shown again as it was.
void PrintScreenDump(Program& program);

}  // namespace morva
