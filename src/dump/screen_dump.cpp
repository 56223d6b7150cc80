/*
 * Takes a screen dump from the mode check to the closed channel. The overloads given printer paths
 * or a caller's channel only wrap them in an opener and pass it to the overload that takes one.
 * That overload checks the geometry, opens the channel, has EncodeScreen send the bytes and closes
 * it.
 */
#include "dump/screen_dump.h"

#include "platform/run_error.h"

namespace morva {

bool IsGraphicsMode(const Video& video) {
  switch (video.Mode()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
      return false;
    default:
      return true;
  }
}

void SendToPrinter(PrinterChannel& channel, std::string_view bytes) {
  channel.Send(bytes);
}

void ScreenDump(Video& video, const DumpSettings& settings, const ChannelOpener& open, int paper) {
  if (!IsGraphicsMode(video)) return;
  // Checked before the channel opens, so that a refused dump leaves no trace
  // on the printer.
  ComputeDumpGeometry(settings);
  const std::unique_ptr<PrinterChannel> channel = open();
  GraphicsScreen& screen = video.Graphics();
  screen.ResetViewport();
  EncodeScreen(screen, settings, *channel, paper);
  // Reached only when encoding succeeds; if it raises, the unique_ptr destroys the channel without
  // this call.
  channel->Close();
}

const std::string& DumpPrinterSetting(const DumpSettings& settings, const PrinterPaths& paths) {
  if (settings.PrinterPort != 0 && settings.PrinterPort != 1) Fail(err::kDeviceUnavailable);
  return settings.PrinterPort == 0 ? paths.lpt1 : paths.lpt2;
}

void ScreenDump(Video& video, const DumpSettings& settings, const PrinterPaths& paths, int paper) {
  // Tested here as well as in the overload called below, because the port lookup can raise first
  // and a text mode must not fail.
  if (!IsGraphicsMode(video)) return;
  const std::string& setting = DumpPrinterSetting(settings, paths);
  ScreenDump(
      video, settings,
      [&setting, &paths]() -> std::unique_ptr<PrinterChannel> {
        return OpenPrinter(setting, paths.timeout_s);
      },
      paper);
}

void ScreenDump(Video& video, const DumpSettings& settings, PrinterChannel& channel, int paper) {
  ScreenDump(
      video, settings,
      [&channel]() -> std::unique_ptr<PrinterChannel> {
        return std::make_unique<BorrowedChannel>(channel);
      },
      paper);
}

}  // namespace morva
