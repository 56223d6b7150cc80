#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/screen_dump.h"

namespace morva::testing {

// Keeps every byte a dump sends.
class CaptureChannel : public PrinterChannel {
 public:
  void Send(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  using PrinterChannel::Send;
  std::string bytes;
};

// Fails on the byte after `limit` bytes have gone through, as a printer that
// runs out of paper does.
class FailingChannel : public PrinterChannel {
 public:
  FailingChannel(std::size_t limit, int code) : limit_(limit), code_(code) {}
  void Send(std::uint8_t byte) override;
  using PrinterChannel::Send;
  std::string bytes;

 private:
  std::size_t limit_;
  int code_;
};

// A display in graphics mode showing a picture with no symmetry: pseudo-random
// colours, about half of them background, a frame of colour 15 around the
// screen and a solid block near the top left.
void DrawTestPicture(Video& video, std::uint32_t seed = 1);

// The full screen upright on LPT1, one dot per pixel, a form feed at the
// end, with the given printer kind and mode.
DumpSettings Settings(int kind, int mode);

// The bytes of one dump of the display into a capture channel, colour
// `paper` printing as paper.
std::string DumpBytes(Video& video, const DumpSettings& settings, int paper = 0);

// Bytes from a list of numbers, for expected command sequences.
std::string B(std::initializer_list<int> bytes);

// A printer's view of a dump: the stream parsed by the command set of its
// kind, the data bytes kept by row (laser kinds) or by band (dot-matrix
// kinds, column after column).
struct DecodedDump {
  int W = 0;                       // dots across, as the band headers count them
  int bytes_per_row = 0;           // laser kinds: data bytes per row
  std::vector<std::string> lines;  // one per printed row or band
  bool form_feed = false;
};

// The stream a plain model of each printer kind makes: every dot read on
// its own, every position kept in single precision and stepped one dot at a
// time. Where the encoders save pixel reads or clamp far positions, their
// bytes must still be these.
std::string ModelDumpBytes(const GraphicsScreen& screen, const DumpSettings& settings);

// Parses the stream of the given encoder; on a stream that breaks the
// command set, gives nothing and says why.
std::optional<DecodedDump> Decode(std::string_view bytes, EncoderChoice choice, std::string* why);

// Every printed dot of a decoded dump: its column c across the paper, its row
// r down the paper, and whether it is printed. Kind 2 gives the rows that its
// overlapping bytes share once for each byte.
struct PrintedDot {
  int c;
  int r;
  bool on;
};
std::vector<PrintedDot> PrintedDots(const DecodedDump& dump, EncoderChoice choice);

// Checks every printed dot against the screen pixel under it (position
// c / XScale across, r / YScale down). A position within a hair of a whole
// pixel may take the pixel on either side. A pixel of colour 0 or `paper`
// is blank paper. Empty when all agree, else the first disagreement.
std::string CompareWithScreen(const DecodedDump& dump, EncoderChoice choice,
                              const GraphicsScreen& screen, const DumpSettings& settings,
                              int paper = 0);

}  // namespace morva::testing
