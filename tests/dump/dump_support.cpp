/*
 * Helps test the screen dump encoders by checking their byte streams from two sides. On the first,
 * a drawn picture goes through ScreenDump into a capturing channel, Decode parses the bytes back
 * into rows or bands, PrintedDots spreads those into single dots, and CompareWithScreen looks up
 * the pixel under a dot. On the second, ModelDump builds the expected stream straight from the
 * screen and the settings. A decoded dump does not record its printer kind, so the same
 * EncoderChoice has to be passed to Decode, PrintedDots and CompareWithScreen.
 */
#include "dump_support.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "files/config_files.h"
#include "platform/run_error.h"

namespace morva::testing {

void FailingChannel::Send(std::uint8_t byte) {
  // The limit is tested before the append: with a limit of 3, the fourth byte reaches Fail while
  // bytes holds the first three.
  if (bytes.size() >= limit_) Fail(code_);
  bytes.push_back(static_cast<char>(byte));
}

void DrawTestPicture(Video& video, std::uint32_t seed) {
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  std::uint32_t state = seed;
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, so a given seed gives the same picture on every
      // platform.
      state = state * 1664525u + 1013904223u;
      // Bit 16 chooses background or colour, and the bits from 20 up choose among 1 to 15. The
      // lowest bits of such a generator repeat after very few steps and would draw visible
      // patterns.
      const int colour = (state >> 16) & 1 ? 0 : 1 + static_cast<int>((state >> 20) % 15);
      g.SetPixel(x, y, colour);
    }
  }
  // The frame and the block come after the noise because they have to overwrite it.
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

// The bytes come back only if ScreenDump returns normally. A test that wants to see what was sent
// before an error needs its own CaptureChannel.
std::string DumpBytes(Video& video, const DumpSettings& settings, int paper) {
  CaptureChannel channel;
  ScreenDump(video, settings, channel, paper);
  return channel.bytes;
}

// Built from numbers so that zero bytes survive, which would end a plain C string, and so that
// values above 127 keep their bit pattern.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

namespace {

// A cursor over the stream. A read that fails leaves pos_ where it was and puts the reason in
// *why, so messages give the offset at which parsing stopped. It holds a view, so the bytes must
// outlive it.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  // Near the end substr returns a shorter piece, which then compares unequal, so peeking past the
  // end is simply false.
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
    // pos_ stays at or below the size, so this subtraction cannot wrap.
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
    // A non-zero limit demands exactly that many digits: with 4, "0640" gives 640 and "640"
    // followed by a non-digit is refused.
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
    // Low byte first: 128, 2 is 128 + 256 * 2 = 640. Without the unsigned casts, 128 could read as
    // a negative char.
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
  // The first band is recognised by lines being empty and not by W being 0, since 0 is a legal
  // width.
  if (!d.lines.empty() && width != d.W) {
    *why = "band headers disagree on the width";
    return false;
  }
  d.W = width;
  return true;
}

}  // namespace

// choice.mode indexes the tables below directly, so it must already be resolved for its kind. For
// kind 1 it runs from 0 to 4, unlike the printer modes 4 to 8 that ModelDump uses. The data is
// copied into the result, which may therefore outlive the stream.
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
      // Data is skipped by its count, so a data byte that equals ESC is not mistaken for a
      // command. The loop ends at the first command that is not a row header.
      while (in.Peek(esc + "*b")) {
        in.Expect(esc + "*b", "", why);
        const auto n = in.Number(0, why);
        if (!n || !in.Expect("W", "W after the row count", why)) return std::nullopt;
        if (!d.lines.empty() && *n != d.bytes_per_row) {
          *why = "rows of different lengths";
          return std::nullopt;
        }
        d.bytes_per_row = *n;
        // This width includes the padding bits of the last byte: 350 dots need 44 bytes and give
        // 352 here.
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
      // Kinds 0 and 5 share this layout; kind 5 leaves out the ESC 2 after both the set-up and the
      // closing.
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
      // The closing opens with a line end of its own, after the one that finished the last band.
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
        // Three bytes a column, so a width of 640 is followed by 1920 data bytes.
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
        // The digit count has to be fixed, because the first data byte may itself be the code of a
        // digit.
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
  // The form feed is optional here and just recorded; whether it should be present depends on the
  // settings, which the caller compares.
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

namespace {

// Builds the expected stream without calling the encoders or their geometry functions, so that a
// mistake there is not repeated here. Its loops favour plainness over speed.
class ModelDump {
 public:
  ModelDump(const GraphicsScreen& screen, const DumpSettings& s) : screen_(screen), s_(s) {
    const bool turned = s.RotateImage == 1;
    const int across = (turned ? s.ScreenMaxY : s.ScreenMaxX) + 1;
    const int down = (turned ? s.ScreenMaxX : s.ScreenMaxY) + 1;
    const float w = static_cast<float>(across) * s.XScale;
    const float h = static_cast<float>(down) * s.YScale;
    // Sizes are truncated after scaling, and an extent that is not positive becomes 0, which
    // leaves no bands or empty ones while the commands still go out.
    W_ = w > 0 ? static_cast<int>(w) : 0;
    H_ = h > 0 ? static_cast<int>(h) : 0;
    // Screen pixels per printed dot, so the scales must be above zero.
    xstep_ = 1 / s.XScale;
    ystep_ = 1 / s.YScale;
  }

  // Appends to out_ without clearing it, so call it once per object.
  std::string Bytes() {
    int kind = s_.PrinterKind;
    int mode = s_.PrinterMode;
    if (kind < 0 || kind > 5) kind = 0;
    // Kind 1 has modes 4 to 8 of its own; other modes run as kind 5, where 0 to 3 are kept and the
    // rest become 0. Kind 1 mode 2 becomes kind 5 mode 2, and mode 9 becomes kind 5 mode 0.
    if (kind == 1 && !(mode >= 4 && mode <= 8)) {
      kind = 5;
      if (mode > 3 || mode < 0) mode = 0;
    }
    // Must follow the change of kind above, as the highest mode belongs to the kind that finally
    // runs.
    const int last = kind == 1 ? 8 : kind == 4 ? 1 : 3;
    if (mode < 0 || mode > last) mode = 0;
    switch (kind) {
      case 3:
      case 4:
        Laser(kind, mode);
        break;
      case 1:
        TwentyFour(mode);
        break;
      case 2:
        DecimalCount(mode);
        break;
      default:
        EightDot(kind, mode);
        break;
    }
    if (s_.NoFormFeed == 0) Put(12);
    return out_;
  }

 private:
  void Put(int byte) { out_.push_back(static_cast<char>(byte)); }
  void Put(const std::string& text) { out_ += text; }

  bool Dot(int u, int v) const {
    int colour;
    if (s_.RotateImage == 1) {
      // Turned, paper rows run from the right-hand screen column leftwards: with ScreenMaxX 639,
      // pixel (600, 10) prints in row 39, column 10. Spare rows of the last band can push x below
      // 0, which counts as blank.
      const int x = s_.ScreenMaxX - v;
      colour = x < 0 ? -1 : screen_.GetPixel(x, u);
    } else {
      colour = screen_.GetPixel(u, v);
    }
    bool dot = colour > 0;
    // Inversion comes after the blank test, so positions off the left edge print as ink when
    // inverted.
    if (s_.InvertDots != 0) dot = !dot;
    return dot;
  }

  int Row(float u0, int v) const {
    int byte = 0;
    float p = u0;
    for (int k = 0; k < 8; ++k) {
      // The leftmost dot is the highest bit: pixels 0, 3 and 4 give 128 + 16 + 8 = 0x98.
      if (Dot(static_cast<int>(p), v)) byte |= 128 >> k;
      p += xstep_;
    }
    return byte;
  }

  int Column(int u, int r) const {
    int byte = 0;
    // The start is multiplied out afresh for each byte and then stepped by addition. Rounding
    // decides which pixel a position truncates to, so changing this order can change the bytes.
    float q = static_cast<float>(r) * ystep_;
    for (int k = 0; k < 8; ++k) {
      if (Dot(u, static_cast<int>(q))) byte |= 128 >> k;
      q += ystep_;
    }
    return byte;
  }

  void Laser(int kind, int mode) {
    static const char* const kDpi[] = {"75", "100", "150", "300"};
    static const char* const kWidth[] = {"2400", "3300"};
    if (kind == 3) {
      Put(27);
      Put(std::string("*t") + kDpi[mode] + "R");
      Put(27);
      Put("*r0A");
    } else {
      Put(27);
      Put(std::string("*r") + kWidth[mode] + "S");
      Put(27);
      Put("*rA");
    }
    // Rounds up to whole bytes. Row fills the spare bits from the positions beyond W_ and does not
    // force them to zero.
    const int n = (W_ + 7) / 8;
    const float eight = 8 * xstep_;
    float y = 0;
    for (int row = 0; row < H_; ++row) {
      Put(27);
      Put("*b" + std::to_string(n) + "W");
      float u0 = 0;
      for (int i = 0; i < n; ++i) {
        Put(Row(u0, static_cast<int>(y)));
        u0 += eight;
      }
      y += ystep_;
    }
    Put(27);
    Put("*rB");
  }

  void EightDot(int kind, int mode) {
    static const int kLetter[] = {75, 76, 89, 90};
    Put(27), Put(65), Put(8);
    if (kind == 0) Put(27), Put(50);
    // The last band may reach past H_: 350 rows make 44 bands, the last starting at row 344 with
    // two spare rows.
    for (int r = 0; r < H_; r += 8) {
      Put(27), Put(kLetter[mode]), Put(W_ % 256), Put(W_ / 256);
      float p = 0;
      for (int c = 0; c < W_; ++c) {
        Put(Column(static_cast<int>(p), r));
        p += xstep_;
      }
      Put(13), Put(10);
    }
    Put(13), Put(10);
    Put(27), Put(65), Put(12);
    if (kind == 0) Put(27), Put(50);
  }

  void TwentyFour(int mode) {
    // Indexed by the printer mode itself. The four leading zeros are not reached, because Bytes
    // sends those modes to EightDot.
    static const int kDensity[] = {0, 0, 0, 0, 32, 33, 38, 39, 40};
    Put(27), Put(65), Put(8);
    for (int r = 0; r < H_; r += 24) {
      Put(27), Put(42), Put(kDensity[mode]), Put(W_ % 256), Put(W_ / 256);
      float p = 0;
      for (int c = 0; c < W_; ++c) {
        const int u = static_cast<int>(p);
        Put(Column(u, r)), Put(Column(u, r + 8)), Put(Column(u, r + 16));
        p += xstep_;
      }
      Put(13), Put(10);
    }
    Put(27), Put(64);
  }

  void DecimalCount(int mode) {
    static const int kSelector[] = {59, 29, 59, 59};
    Put(27), Put(76), Put(48), Put(55);
    // Padded to the four digits that Decode expects, so 640 is sent as "0640".
    std::string count = std::to_string(W_);
    while (count.size() < 4) count = "0" + count;
    for (int r = 0; r < H_; r += 24) {
      Put(27), Put(kSelector[mode]), Put(count);
      float p = 0;
      for (int c = 0; c < W_; ++c) {
        const int u = static_cast<int>(p);
        // Bytes start 6 rows apart but cover 8, so they overlap: rows 0-7, 6-13, 12-19 and 18-25.
        // The last two rows are printed again by the next band.
        for (int k = 0; k < 4; ++k) Put(Column(u, r + 6 * k));
        p += xstep_;
      }
      Put(13), Put(10);
    }
    Put(27), Put(26), Put(73);
  }

  const GraphicsScreen& screen_;
  DumpSettings s_;
  int W_ = 0;
  int H_ = 0;
  float xstep_ = 1;
  float ystep_ = 1;
  std::string out_;
};

}  // namespace

// Takes no paper colour: the model treats just colour 0 as blank, so its bytes correspond to a
// dump made with paper 0.
std::string ModelDumpBytes(const GraphicsScreen& screen, const DumpSettings& settings) {
  return ModelDump(screen, settings).Bytes();
}

std::vector<PrintedDot> PrintedDots(const DecodedDump& dump, EncoderChoice choice) {
  std::vector<PrintedDot> dots;
  // Spreads a vertical byte down the paper from row r, highest bit at the top.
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
          // Byte 5 of band 1 is column 1, third byte down, and starts at row 24 + 16 = 40.
          add(at / 3, 24 * n + 8 * (at % 3), byte);
          break;
        case 2:
          // Byte 5 of band 1 is column 1, second byte down, and starts at row 24 + 6 = 30.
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

// At scale 1.5, dot 3 lies at 2.0, where added-up steps may fall just short, so pixels 1 and 2 are
// both accepted; dot 4 lies at 2.67 and allows pixel 2 alone.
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
                              const GraphicsScreen& screen, const DumpSettings& settings,
                              int paper) {
  const bool rotate = settings.RotateImage == 1;
  const bool invert = settings.InvertDots != 0;
  const auto screen_dot = [&](int u, int v) {
    // The same turn as in ModelDump::Dot; the two must change together.
    const int x = rotate ? settings.ScreenMaxX - v : u;
    const int y = rotate ? u : v;
    const int colour = screen.GetPixel(x, y);
    // The last comparison acts as an exclusive or, swapping ink and paper when invert is set.
    return (colour > 0 && colour != paper) != invert;
  };
  for (const PrintedDot& dot : PrintedDots(dump, choice)) {
    const Under across = PixelsUnder(dot.c, settings.XScale);
    const Under down = PixelsUnder(dot.r, settings.YScale);
    bool matched = false;
    for (int u = across.first; u < across.first + across.count; ++u) {
      for (int v = down.first; v < down.first + down.count; ++v) {
        // One agreeing candidate is enough; with both axes near an edge there are four.
        matched |= screen_dot(u, v) == dot.on;
      }
    }
    if (!matched) {
      std::ostringstream os;
      os << "dot at column " << dot.c << ", row " << dot.r << " is " << (dot.on ? "on" : "off");
      return os.str();
    }
  }
  // A dump without dots also ends here, so callers have to check the number and width of the lines
  // themselves.
  return "";
}

}  // namespace morva::testing
