// The printer raster encoders: HP PCL raster graphics (kinds 3 and 4) and
// Epson ESC/P-style bit-image bands (kinds 0, 1, 2 and 5). All positions are
// single-precision and accumulate step by step, as the printed image has
// always been computed; every byte goes out through SendToPrinter, and the
// channel is flushed at the end of each band (each raster row of a laser)
// and of the dump.

#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "dump/screen_dump.h"
#include "platform/run_error.h"

namespace morva {

namespace {

constexpr char kEsc = 27;
constexpr int kMaxDots = 32767;
constexpr int kMostDecimalCount = 9999;
// Positions beyond this are far off the screen whatever the settings; clamping
// keeps the integer arithmetic of the dot rule in range.
constexpr float kFarPosition = 1 << 20;

int Truncate(float position) {
  if (!(position < kFarPosition)) return static_cast<int>(kFarPosition);
  if (position < -1) return -1;
  return static_cast<int>(position);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

int ModeIndex(int mode, int table_size) {
  return mode >= 0 && mode < table_size ? mode : 0;
}

// The command that starts the raster graphics of a laser kind.
std::string LaserStart(const EncoderChoice& choice) {
  static constexpr std::array<const char*, 4> kResolutions = {"75", "100", "150", "300"};
  static constexpr std::array<const char*, 2> kWidths = {"2400", "3300"};
  if (choice.kind == 3) {
    return std::string{kEsc} + "*t" + kResolutions[choice.mode] + "R" + kEsc + "*r0A";
  }
  return std::string{kEsc} + "*r" + kWidths[choice.mode] + "S" + kEsc + "*rA";
}

std::string LaserRowHeader(int bytes_per_row) {
  return std::string{kEsc} + "*b" + std::to_string(bytes_per_row) + "W";
}

// The four-digit column count of kind 2.
std::string DecimalCount(int W) {
  std::string count = std::to_string(W);
  if (count.size() < 4) count.insert(0, 4 - count.size(), '0');
  return count;
}

void SendFormFeed(PrinterChannel& channel, const DumpSettings& settings) {
  if (settings.NoFormFeed == 0) SendToPrinter(channel, std::uint8_t{12});
}

// Kinds 3 and 4: row by row, 8 dots side by side per byte.
void EncodeLaser(const DotRule& rule, const DumpGeometry& g, const std::string& start,
                 const DumpSettings& settings, PrinterChannel& channel) {
  SendToPrinter(channel, start);
  const int n = (g.W + 7) / 8;
  const std::string header = LaserRowHeader(n);
  const float byte_step = 8 * rule.xstep;
  float y = 0;
  for (int row = 0; row < g.H; ++row) {
    SendToPrinter(channel, header);
    const int v = Truncate(y);
    float u0 = 0;
    for (int b = 0; b < n; ++b) {
      SendToPrinter(channel, RowByte(rule, v, u0));
      u0 += byte_step;
    }
    channel.Flush();  // a laser's band is one raster row
    y += rule.ystep;
  }
  SendToPrinter(channel, std::string{kEsc} + "*rB");
  SendFormFeed(channel, settings);
}

// Sends one band of columns. Each column is the bytes of ColumnByte at the
// rows `first_row + offsets[i]`. A column whose truncated position repeats
// the previous one's sends the same bytes again without reading the screen.
template <std::size_t N>
void SendBand(const DotRule& rule, const DumpGeometry& g, int first_row,
              const std::array<int, N>& offsets, PrinterChannel& channel) {
  std::array<std::uint8_t, N> column{};
  int last_u = INT_MIN;
  float p = 0;
  for (int c = 0; c < g.W; ++c) {
    const int u = Truncate(p);
    if (u != last_u) {
      for (std::size_t i = 0; i < N; ++i) column[i] = ColumnByte(rule, u, first_row + offsets[i]);
      last_u = u;
    }
    for (std::uint8_t byte : column) SendToPrinter(channel, byte);
    p += rule.xstep;
  }
  SendToPrinter(channel, "\r\n");
  channel.Flush();
}

std::string CountBytes(int W) {
  return Bytes({W % 256, W / 256});
}

// Kinds 0 and 5: bands of 8 dots; kind 0 also sends ESC "2" after each
// spacing command.
void EncodeEightDot(const DotRule& rule, const DumpGeometry& g, int mode, bool with_esc2,
                    const DumpSettings& settings, PrinterChannel& channel) {
  static constexpr std::array<int, 4> kLetters = {'K', 'L', 'Y', 'Z'};
  const std::string esc2 = with_esc2 ? Bytes({27, 50}) : std::string{};
  const std::string header =
      std::string{kEsc} + static_cast<char>(kLetters[mode]) + CountBytes(g.W);
  SendToPrinter(channel, Bytes({27, 65, 8}) + esc2);
  for (int R = 0; R < g.H; R += 8) {
    SendToPrinter(channel, header);
    SendBand(rule, g, R, std::array<int, 1>{0}, channel);
  }
  SendToPrinter(channel, "\r\n");
  SendToPrinter(channel, Bytes({27, 65, 12}) + esc2);
  SendFormFeed(channel, settings);
}

// Kind 1 with modes 4..8: ESC "*" bands of 24 dots.
void EncodeTwentyFourDot(const DotRule& rule, const DumpGeometry& g, int mode,
                         const DumpSettings& settings, PrinterChannel& channel) {
  static constexpr std::array<int, 5> kDensities = {32, 33, 38, 39, 40};
  const std::string header = Bytes({27, '*', kDensities[mode]}) + CountBytes(g.W);
  SendToPrinter(channel, Bytes({27, 65, 8}));
  for (int R = 0; R < g.H; R += 24) {
    SendToPrinter(channel, header);
    SendBand(rule, g, R, std::array<int, 3>{0, 8, 16}, channel);
  }
  SendToPrinter(channel, Bytes({27, 64}));
  SendFormFeed(channel, settings);
}

// Kind 2: 24-dot bands with a four-digit decimal column count; the four bytes
// of a column start six rows apart.
void EncodeDecimalCount(const DotRule& rule, const DumpGeometry& g, int mode,
                        const DumpSettings& settings, PrinterChannel& channel) {
  static constexpr std::array<int, 4> kSelectors = {59, 29, 59, 59};
  const std::string header = Bytes({27, kSelectors[mode]}) + DecimalCount(g.W);
  SendToPrinter(channel, Bytes({27, 'L', '0', '7'}));
  for (int R = 0; R < g.H; R += 24) {
    SendToPrinter(channel, header);
    SendBand(rule, g, R, std::array<int, 4>{0, 6, 12, 18}, channel);
  }
  SendToPrinter(channel, Bytes({27, 26, 'I'}));
  SendFormFeed(channel, settings);
}

}  // namespace

DumpGeometry ComputeDumpGeometry(const DumpSettings& s) {
  const auto usable = [](float scale) { return std::isfinite(scale) && scale > 0; };
  if (!usable(s.XScale) || !usable(s.YScale)) Fail(err::kIllegalFunctionCall);
  const bool rotate = s.RotateImage == 1;
  const int across = (rotate ? s.ScreenMaxY : s.ScreenMaxX) + 1;
  const int down = (rotate ? s.ScreenMaxX : s.ScreenMaxY) + 1;
  const auto dots = [](int extent, float scale) {
    const float product = static_cast<float>(extent) * scale;
    if (!(product < kMaxDots + 1)) Fail(err::kOverflow);
    return product < 0 ? 0 : static_cast<int>(product);
  };
  DumpGeometry g;
  g.W = dots(across, s.XScale);
  g.H = dots(down, s.YScale);
  // Kind 2's band header counts the columns in four digits; a wider image
  // would send a count its printer reads wrongly, taking a digit for data.
  if (ChooseEncoder(s).kind == 2 && g.W > kMostDecimalCount) Fail(err::kOverflow);
  g.xstep = 1 / s.XScale;
  g.ystep = 1 / s.YScale;
  return g;
}

EncoderChoice ChooseEncoder(const DumpSettings& s) {
  switch (s.PrinterKind) {
    case 1:
      if (s.PrinterMode >= 4 && s.PrinterMode <= 8) return {1, s.PrinterMode - 4};
      return {5, ModeIndex(s.PrinterMode, 4)};
    case 2:
    case 3:
    case 5:
      return {s.PrinterKind, ModeIndex(s.PrinterMode, 4)};
    case 4:
      return {4, ModeIndex(s.PrinterMode, 2)};
    default:
      return {0, ModeIndex(s.PrinterMode, 4)};
  }
}

DotRule MakeDotRule(const GraphicsScreen& screen, const DumpSettings& s, int paper) {
  DotRule rule;
  rule.screen = &screen;
  rule.screen_max_x = s.ScreenMaxX;
  rule.rotate = s.RotateImage == 1;
  rule.invert = s.InvertDots != 0;
  rule.xstep = 1 / s.XScale;
  rule.ystep = 1 / s.YScale;
  rule.paper = paper;
  return rule;
}

bool DotAt(const DotRule& rule, int u, int v) {
  int colour;
  if (rule.rotate) {
    const int x = rule.screen_max_x - v;
    colour = x < 0 ? -1 : rule.screen->GetPixel(x, u);
  } else {
    colour = rule.screen->GetPixel(u, v);
  }
  return (colour > ega::kBlack && colour != rule.paper) != rule.invert;
}

std::uint8_t RowByte(const DotRule& rule, int v, float u0) {
  std::uint8_t byte = 0;
  int last_u = INT_MIN;
  bool dot = false;
  float p = u0;
  for (int k = 0; k < 8; ++k) {
    const int u = Truncate(p);
    if (u != last_u) {
      dot = DotAt(rule, u, v);
      last_u = u;
    }
    if (dot) byte |= static_cast<std::uint8_t>(0x80 >> k);
    p += rule.xstep;
  }
  return byte;
}

std::uint8_t ColumnByte(const DotRule& rule, int u, int r) {
  std::uint8_t byte = 0;
  int last_v = INT_MIN;
  bool dot = false;
  float q = static_cast<float>(r) * rule.ystep;
  for (int k = 0; k < 8; ++k) {
    const int v = Truncate(q);
    if (v != last_v) {
      dot = DotAt(rule, u, v);
      last_v = v;
    }
    if (dot) byte |= static_cast<std::uint8_t>(0x80 >> k);
    q += rule.ystep;
  }
  return byte;
}

void EncodeScreen(const GraphicsScreen& screen, const DumpSettings& settings,
                  PrinterChannel& channel, int paper) {
  const DumpGeometry g = ComputeDumpGeometry(settings);
  const DotRule rule = MakeDotRule(screen, settings, paper);
  const EncoderChoice choice = ChooseEncoder(settings);
  switch (choice.kind) {
    case 3:
    case 4:
      EncodeLaser(rule, g, LaserStart(choice), settings, channel);
      break;
    case 1:
      EncodeTwentyFourDot(rule, g, choice.mode, settings, channel);
      break;
    case 2:
      EncodeDecimalCount(rule, g, choice.mode, settings, channel);
      break;
    case 5:
      EncodeEightDot(rule, g, choice.mode, false, settings, channel);
      break;
    default:
      EncodeEightDot(rule, g, choice.mode, true, settings, channel);
      break;
  }
  channel.Flush();
}

std::uint64_t DumpStreamBytes(const DumpSettings& settings) {
  const DumpGeometry g = ComputeDumpGeometry(settings);
  const EncoderChoice choice = ChooseEncoder(settings);
  const std::uint64_t W = static_cast<std::uint64_t>(g.W);
  const std::uint64_t H = static_cast<std::uint64_t>(g.H);
  const std::uint64_t form_feed = settings.NoFormFeed == 0 ? 1 : 0;
  const auto bands = [H](std::uint64_t rows) { return (H + rows - 1) / rows; };
  switch (choice.kind) {
    case 3:
    case 4: {
      const int n = (g.W + 7) / 8;
      return LaserStart(choice).size() + H * (LaserRowHeader(n).size() + n) + 4 + form_feed;
    }
    case 1:
      return 3 + bands(24) * (5 + 3 * W + 2) + 2 + form_feed;
    case 2:
      return 4 + bands(24) * (2 + DecimalCount(g.W).size() + 4 * W + 2) + 3 + form_feed;
    default: {
      const std::uint64_t esc2 = choice.kind == 0 ? 2 : 0;
      return 3 + esc2 + bands(8) * (4 + W + 2) + 2 + 3 + esc2 + form_feed;
    }
  }
}

}  // namespace morva
