#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dump/dump_settings.h"
#include "platform/graphics_screen.h"
#include "platform/printer.h"
#include "platform/video.h"

namespace morva {

// True unless the display is in a text mode (PC modes 0, 1, 2, 3 and 7).
bool IsGraphicsMode(const Video& video);

// Hands the bytes to the printer channel in order, with nothing added.
void SendToPrinter(PrinterChannel& channel, std::string_view bytes);
inline void SendToPrinter(PrinterChannel& channel, std::uint8_t byte) {
  channel.Send(byte);
}

// Opens the printer channel of one dump, once the settings have been checked.
using ChannelOpener = std::function<std::unique_ptr<PrinterChannel>()>;

// The printer setting of the port the settings name (PrinterPort 0:
// paths.lpt1, 1: paths.lpt2); raises kDeviceUnavailable for any other port.
const std::string& DumpPrinterSetting(const DumpSettings& settings, const PrinterPaths& paths);

// Copies the graphics screen to the printer on the port the settings name
// (PrinterPort 0: paths.lpt1, 1: paths.lpt2), in the byte stream of the
// printer kind. In a text mode nothing is sent and nothing fails. Another
// port, a bad scale or an oversized image raise their RunError before
// anything is opened or sent; a failing write ends the dump at that byte with
// the channel's RunError. The channel is closed at the end of the dump. The
// picture is never changed; the viewport is left reset to the whole screen.
// Pixels of colour `paper` print as the paper does, as colour 0 always does:
// the plot screens pass their plot background, so that only the grid, the
// frame and the curves take ink.
void ScreenDump(Video& video, const DumpSettings& settings, const PrinterPaths& paths,
                int paper = ega::kBlack);
// The same, with the channel made by `open` whatever the port says.
void ScreenDump(Video& video, const DumpSettings& settings, const ChannelOpener& open,
                int paper = ega::kBlack);
// The same, into a channel that the caller owns and keeps open.
void ScreenDump(Video& video, const DumpSettings& settings, PrinterChannel& channel,
                int paper = ega::kBlack);

// The size of the printed image: W dots across, H dot rows, and the screen
// pixels per printed dot in each direction. Raises kIllegalFunctionCall for
// a scale of zero, below zero, not a number or infinite, and kOverflow for an
// image beyond 32767 dots either way or, for kind 2, beyond the 9999 columns
// its four-digit count can carry. An extent below zero (a ScreenMaxX or ScreenMaxY below -1)
// prints nothing in that direction.
struct DumpGeometry {
  int W = 0;
  int H = 0;
  float xstep = 1;
  float ystep = 1;
};
DumpGeometry ComputeDumpGeometry(const DumpSettings& settings);

// The encoder that runs for the settings: PrinterKind 0..5, any other kind
// runs 0; kind 1 with a mode outside 4..8 runs kind 5. `mode` is the index
// into that kind's table, a mode below 0 or past the table counting as 0.
struct EncoderChoice {
  int kind = 0;
  int mode = 0;
};
EncoderChoice ChooseEncoder(const DumpSettings& settings);

// The number of bytes the dump of any screen sends with these settings,
// worked out without encoding; raises as ComputeDumpGeometry does.
std::uint64_t DumpStreamBytes(const DumpSettings& settings);

// Sends the whole byte stream of the chosen printer kind for the screen's
// picture, reading pixels by absolute screen coordinates, flushing the
// channel at the end of each band and of the dump; `paper` as for ScreenDump.
void EncodeScreen(const GraphicsScreen& screen, const DumpSettings& settings,
                  PrinterChannel& channel, int paper);

// The dot rule of one dump. u runs across the printed image and v down it,
// in screen pixels; a rotated image reads x = ScreenMaxX - v, y = u.
struct DotRule {
  const GraphicsScreen* screen = nullptr;
  int screen_max_x = 639;
  bool rotate = false;
  bool invert = false;
  float xstep = 1;
  float ystep = 1;
  int paper = ega::kBlack;
};
DotRule MakeDotRule(const GraphicsScreen& screen, const DumpSettings& settings, int paper);
// Whether a dot is printed at (u, v): colours 1..15 print, colour 0, the
// paper colour and positions outside the screen do not; InvertDots reverses
// that.
bool DotAt(const DotRule& rule, int u, int v);
// 8 dots side by side on row v from position u0 on, first dot in bit 7.
std::uint8_t RowByte(const DotRule& rule, int v, float u0);
// 8 dots of column u, printed rows r to r + 7, top dot in bit 7.
std::uint8_t ColumnByte(const DotRule& rule, int u, int r);

}  // namespace morva
