#include "dump_support.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "files/config_files.h"
#include "platform/run_error.h"

namespace morva::testing {

void FailingChannel::Send(std::uint8_t byte) {
  if (bytes.size() >= limit_) Fail(code_);
  bytes.push_back(static_cast<char>(byte));
}

void DrawTestPicture(Video& video, std::uint32_t seed) {
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  std::uint32_t state = seed;
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const int colour = (state >> 16) & 1 ? 0 : 1 + static_cast<int>((state >> 20) % 15);
      g.SetPixel(x, y, colour);
    }
  }
  g.Rectangle(0, 0, GraphicsScreen::kWidth - 1, GraphicsScreen::kHeight - 1, 15, false);
  g.Rectangle(3, 5, 40, 30, 4, true);
}

DumpSettings Settings(int kind, int mode) {
  // The built-in settings are LPT1, scales 1, no inversion or rotation, a
  // form feed at the end and the whole 639 x 349 screen.
  DumpSettings s = DefaultDumpSettings();
  s.PrinterKind = static_cast<std::int16_t>(kind);
  s.PrinterMode = static_cast<std::int16_t>(mode);
  return s;
}

std::string DumpBytes(Video& video, const DumpSettings& settings) {
  CaptureChannel channel;
  ScreenDump(video, settings, channel);
  return channel.bytes;
}

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool Peek(std::string_view want) const { return s_.substr(pos_, want.size()) == want; }
  bool Expect(std::string_view want, const char* what, std::string* why) {
    if (Peek(want)) {
      pos_ += want.size();
      return true;
    }
    std::ostringstream os;
    os << "expected " << what << " at byte " << pos_;
    *why = os.str();
    return false;
  }
  std::optional<std::string_view> Take(std::size_t n, std::string* why) {
    if (s_.size() - pos_ < n) {
      *why = "stream ends inside data at byte " + std::to_string(pos_);
      return std::nullopt;
    }
    const std::string_view part = s_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  // Up to `limit` decimal digits (all of them when limit is 0).
  std::optional<int> Number(std::size_t limit, std::string* why) {
    std::size_t end = pos_;
    while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end])) &&
           (limit == 0 || end - pos_ < limit)) {
      ++end;
    }
    if (end == pos_ || (limit != 0 && end - pos_ != limit)) {
      *why = "expected a decimal count at byte " + std::to_string(pos_);
      return std::nullopt;
    }
    const int n = std::stoi(std::string(s_.substr(pos_, end - pos_)));
    pos_ = end;
    return n;
  }
  std::optional<int> TwoByteCount(std::string* why) {
    const auto part = Take(2, why);
    if (!part) return std::nullopt;
    return static_cast<unsigned char>((*part)[0]) + 256 * static_cast<unsigned char>((*part)[1]);
  }
  bool AtEnd() const { return pos_ == s_.size(); }
  std::size_t Position() const { return pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

constexpr char kEsc = 27;

// Takes the width of every band header, which must all agree.
bool SameWidth(DecodedDump& d, int width, std::string* why) {
  if (!d.lines.empty() && width != d.W) {
    *why = "band headers disagree on the width";
    return false;
  }
  d.W = width;
  return true;
}

}  // namespace

std::optional<DecodedDump> Decode(std::string_view bytes, EncoderChoice choice, std::string* why) {
  Reader in(bytes);
  DecodedDump d;
  const std::string esc(1, kEsc);
  switch (choice.kind) {
    case 3:
    case 4: {
      static const char* kResolutions[] = {"75", "100", "150", "300"};
      static const char* kWidths[] = {"2400", "3300"};
      const std::string start = choice.kind == 3
                                    ? esc + "*t" + kResolutions[choice.mode] + "R" + esc + "*r0A"
                                    : esc + "*r" + kWidths[choice.mode] + "S" + esc + "*rA";
      if (!in.Expect(start, "the raster start", why)) return std::nullopt;
      while (in.Peek(esc + "*b")) {
        in.Expect(esc + "*b", "", why);
        const auto n = in.Number(0, why);
        if (!n || !in.Expect("W", "W after the row count", why)) return std::nullopt;
        if (!d.lines.empty() && *n != d.bytes_per_row) {
          *why = "rows of different lengths";
          return std::nullopt;
        }
        d.bytes_per_row = *n;
        d.W = 8 * *n;
        const auto data = in.Take(*n, why);
        if (!data) return std::nullopt;
        d.lines.emplace_back(*data);
      }
      if (!in.Expect(esc + "*rB", "the raster end", why)) return std::nullopt;
      break;
    }
    case 0:
    case 5: {
      const std::string esc2 = choice.kind == 0 ? B({27, 50}) : "";
      const std::string header = esc + "KLYZ"[choice.mode];
      if (!in.Expect(B({27, 65, 8}) + esc2, "the 8-dot set-up", why)) return std::nullopt;
      while (in.Peek(header)) {
        in.Expect(header, "", why);
        const auto width = in.TwoByteCount(why);
        if (!width || !SameWidth(d, *width, why)) return std::nullopt;
        const auto data = in.Take(*width, why);
        if (!data || !in.Expect("\r\n", "the band's line end", why)) return std::nullopt;
        d.lines.emplace_back(*data);
      }
      if (!in.Expect("\r\n" + B({27, 65, 12}) + esc2, "the 8-dot closing", why)) {
        return std::nullopt;
      }
      break;
    }
    case 1: {
      static const int kDensities[] = {32, 33, 38, 39, 40};
      const std::string header = B({27, '*', kDensities[choice.mode]});
      if (!in.Expect(B({27, 65, 8}), "the 24-dot set-up", why)) return std::nullopt;
      while (in.Peek(header)) {
        in.Expect(header, "", why);
        const auto width = in.TwoByteCount(why);
        if (!width || !SameWidth(d, *width, why)) return std::nullopt;
        const auto data = in.Take(3 * static_cast<std::size_t>(*width), why);
        if (!data || !in.Expect("\r\n", "the band's line end", why)) return std::nullopt;
        d.lines.emplace_back(*data);
      }
      if (!in.Expect(B({27, 64}), "the printer initialisation", why)) return std::nullopt;
      break;
    }
    case 2: {
      static const int kSelectors[] = {59, 29, 59, 59};
      const std::string header = B({27, kSelectors[choice.mode]});
      if (!in.Expect(B({27, 'L', '0', '7'}), "the set-up", why)) return std::nullopt;
      while (in.Peek(header)) {
        in.Expect(header, "", why);
        const auto width = in.Number(4, why);
        if (!width || !SameWidth(d, *width, why)) return std::nullopt;
        const auto data = in.Take(4 * static_cast<std::size_t>(*width), why);
        if (!data || !in.Expect("\r\n", "the band's line end", why)) return std::nullopt;
        d.lines.emplace_back(*data);
      }
      if (!in.Expect(B({27, 26, 'I'}), "the closing", why)) return std::nullopt;
      break;
    }
    default:
      *why = "no such printer kind";
      return std::nullopt;
  }
  if (in.Peek("\f")) {
    d.form_feed = true;
    in.Expect("\f", "", why);
  }
  if (!in.AtEnd()) {
    *why = "bytes after the end of the dump at byte " + std::to_string(in.Position());
    return std::nullopt;
  }
  return d;
}

std::vector<PrintedDot> PrintedDots(const DecodedDump& dump, EncoderChoice choice) {
  std::vector<PrintedDot> dots;
  const auto add = [&dots](int c, int r, unsigned char byte) {
    for (int k = 0; k < 8; ++k) dots.push_back({c, r + k, ((byte << k) & 0x80) != 0});
  };
  for (std::size_t line = 0; line < dump.lines.size(); ++line) {
    const std::string& data = dump.lines[line];
    const int n = static_cast<int>(line);
    for (std::size_t i = 0; i < data.size(); ++i) {
      const auto byte = static_cast<unsigned char>(data[i]);
      const int at = static_cast<int>(i);
      switch (choice.kind) {
        case 3:
        case 4:
          for (int k = 0; k < 8; ++k) dots.push_back({8 * at + k, n, ((byte << k) & 0x80) != 0});
          break;
        case 1:
          add(at / 3, 24 * n + 8 * (at % 3), byte);
          break;
        case 2:
          add(at / 4, 24 * n + 6 * (at % 4), byte);
          break;
        default:
          add(at, 8 * n, byte);
          break;
      }
    }
  }
  return dots;
}

namespace {

// The screen pixels a printed position may come from: one, or two where the
// position lies within a hair of a pixel's edge.
struct Under {
  int first;
  int count;
};

Under PixelsUnder(int dot, float scale) {
  const double position = dot / static_cast<double>(scale);
  const int pixel = static_cast<int>(std::floor(position));
  // Steps of a power-of-two scale add up exactly; others drift a little.
  const bool exact = std::exp2(std::round(std::log2(scale))) == scale;
  if (!exact && position - pixel < 0.01) return {pixel - 1, 2};
  if (!exact && pixel + 1 - position < 0.01) return {pixel, 2};
  return {pixel, 1};
}

}  // namespace

std::string CompareWithScreen(const DecodedDump& dump, EncoderChoice choice,
                              const GraphicsScreen& screen, const DumpSettings& settings) {
  const bool rotate = settings.RotateImage == 1;
  const bool invert = settings.InvertDots != 0;
  const auto screen_dot = [&](int u, int v) {
    const int x = rotate ? settings.ScreenMaxX - v : u;
    const int y = rotate ? u : v;
    return (screen.GetPixel(x, y) > 0) != invert;
  };
  for (const PrintedDot& dot : PrintedDots(dump, choice)) {
    const Under across = PixelsUnder(dot.c, settings.XScale);
    const Under down = PixelsUnder(dot.r, settings.YScale);
    bool matched = false;
    for (int u = across.first; u < across.first + across.count; ++u) {
      for (int v = down.first; v < down.first + down.count; ++v) {
        matched |= screen_dot(u, v) == dot.on;
      }
    }
    if (!matched) {
      std::ostringstream os;
      os << "dot at column " << dot.c << ", row " << dot.r << " is " << (dot.on ? "on" : "off");
      return os.str();
    }
  }
  return "";
}

}  // namespace morva::testing
