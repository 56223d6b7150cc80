#include "screens/print_job.h"

#include <cstdint>
#include <memory>

#include "platform/control_bytes.h"
#include "platform/home_folder.h"
#include "platform/printer.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"

namespace morva {

namespace {

// The words of the printer's failures for the status line; the error screen
// shows only their numbers.
std::string FailureWords(int code) {
  switch (code) {
    case err::kDeviceTimeout:
      return "device time-out";
    case err::kDeviceFault:
      return "device fault";
    case err::kOutOfPaper:
      return "out of paper";
    case err::kDeviceIoError:
      return "device I/O error";
    case err::kDiskFull:
      return "disk full";
    case err::kDeviceUnavailable:
      return "device unavailable";
    default:
      // For a code without words the status line ends after the error number.
      return {};
  }
}

// The printer as the status line names it: a command as it was given, a
// file or device by its whole path, so that the user can find the file.
std::string PrinterName(const std::string& setting) {
  const bool command = !setting.empty() && setting.front() == '|';
  return ShowControlBytes(command ? setting : PathForPeople(setting));
}

// The status line after a print job: what it printed where, or how it
// failed.
std::string PrintedStatus(std::uint64_t bytes, const std::string& setting) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " printed to " +
         PrinterName(setting);
}

std::string PrintFailedStatus(int code, const std::string& setting) {
  const std::string words = FailureWords(code);
  return "printing to " + PrinterName(setting) + " failed: error " + std::to_string(code) +
         (words.empty() ? "" : ", " + words);
}

}  // namespace

void RunPrintJob(Program& program, const std::string& setting, Screen resume,
                 const std::function<void(const ChannelOpener&)>& job) {
  Backend& backend = *program.backend;
  const double timeout_s = program.options.printers.timeout_s;
  std::unique_ptr<StreamPrinterChannel> channel;
  bool opening = false;
  const ChannelOpener open = [&]() -> std::unique_ptr<PrinterChannel> {
    opening = true;
    channel = OpenPrinter(setting, timeout_s, &backend);
    return std::make_unique<BorrowedChannel>(*channel);
  };
  try {
    job(open);
    if (channel) channel->Close();
  } catch (const RunError& failure) {
    if (opening) backend.ShowStatus(PrintFailedStatus(failure.code, setting));
    throw PrinterFault{{failure.code}, resume};
  }
  if (channel) backend.ShowStatus(PrintedStatus(channel->BytesPrinted(), setting));
}

void PrintScreenDump(Program& program) {
  if (!IsGraphicsMode(program.video)) return;
  const int paper = PlotColour(program.config.plot_background);
  const std::string& setting = DumpPrinterSetting(program.dump, program.options.printers);
  RunPrintJob(program, setting, Screen::PlotAsItWas, [&program, paper](const ChannelOpener& open) {
    ScreenDump(program.video, program.dump, open, paper);
  });
}

}  // namespace morva
