// Byte-exact checks of the dump against a plain model of each printer's
// stream: every dot read on its own, every position kept in single
// precision and stepped one dot at a time. Where the encoders save pixel
// reads or clamp far positions, the bytes must still be these.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "dump/screen_dump.h"
#include "dump_support.h"

namespace morva {
namespace {

using testing::DrawTestPicture;
using testing::DumpBytes;

class ModelDump {
 public:
  ModelDump(const GraphicsScreen& screen, const DumpSettings& s) : screen_(screen), s_(s) {
    const bool turned = s.RotateImage == 1;
    const int across = (turned ? s.ScreenMaxY : s.ScreenMaxX) + 1;
    const int down = (turned ? s.ScreenMaxX : s.ScreenMaxY) + 1;
    const float w = static_cast<float>(across) * s.XScale;
    const float h = static_cast<float>(down) * s.YScale;
    W_ = w > 0 ? static_cast<int>(w) : 0;
    H_ = h > 0 ? static_cast<int>(h) : 0;
    xstep_ = 1 / s.XScale;
    ystep_ = 1 / s.YScale;
  }

  std::string Bytes() {
    int kind = s_.PrinterKind;
    int mode = s_.PrinterMode;
    if (kind < 0 || kind > 5) kind = 0;
    if (kind == 1 && !(mode >= 4 && mode <= 8)) {
      kind = 5;
      if (mode > 3 || mode < 0) mode = 0;
    }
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
      const int x = s_.ScreenMaxX - v;
      colour = x < 0 ? -1 : screen_.GetPixel(x, u);
    } else {
      colour = screen_.GetPixel(u, v);
    }
    bool dot = colour > 0;
    if (s_.InvertDots != 0) dot = !dot;
    return dot;
  }

  int Row(float u0, int v) const {
    int byte = 0;
    float p = u0;
    for (int k = 0; k < 8; ++k) {
      if (Dot(static_cast<int>(p), v)) byte |= 128 >> k;
      p += xstep_;
    }
    return byte;
  }

  int Column(int u, int r) const {
    int byte = 0;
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
    std::string count = std::to_string(W_);
    while (count.size() < 4) count = "0" + count;
    for (int r = 0; r < H_; r += 24) {
      Put(27), Put(kSelector[mode]), Put(count);
      float p = 0;
      for (int c = 0; c < W_; ++c) {
        const int u = static_cast<int>(p);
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

struct Case {
  int kind;
  int mode;
  float xscale;
  float yscale;
  int rotate;
  int invert;
  int no_ff;
  int max_x;
  int max_y;
};

std::string Describe(const Case& c) {
  std::ostringstream os;
  os << "kind " << c.kind << " mode " << c.mode << " scales " << c.xscale << "/" << c.yscale
     << " rotate " << c.rotate << " invert " << c.invert << " no-ff " << c.no_ff << " max "
     << c.max_x << "," << c.max_y;
  return os.str();
}

DumpSettings ToSettings(const Case& c) {
  DumpSettings s = testing::Settings(c.kind, c.mode);
  s.XScale = c.xscale;
  s.YScale = c.yscale;
  s.RotateImage = static_cast<std::int16_t>(c.rotate);
  s.InvertDots = static_cast<std::int16_t>(c.invert);
  s.NoFormFeed = static_cast<std::int16_t>(c.no_ff);
  s.ScreenMaxX = static_cast<std::int16_t>(c.max_x);
  s.ScreenMaxY = static_cast<std::int16_t>(c.max_y);
  return s;
}

// The first byte where two streams part, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::ostringstream os;
  os << "sizes " << got.size() << " and " << want.size() << ", first difference at byte " << i;
  if (i < got.size() && i < want.size()) {
    os << ": " << int{static_cast<unsigned char>(got[i])} << " instead of "
       << int{static_cast<unsigned char>(want[i])};
  }
  return os.str();
}

void ExpectModelBytes(Video& video, const Case& c) {
  SCOPED_TRACE(Describe(c));
  const DumpSettings s = ToSettings(c);
  const std::string want = ModelDump(video.Graphics(), s).Bytes();
  EXPECT_EQ(FirstDifference(DumpBytes(video, s), want), "");
}

// Fractional scales whose steps do not add up exactly (0.7, 1.1, 1.3, 1/3),
// scales whose products land a hair below a whole number in single
// precision (350 x 0.7), partial and oversized screen extents.
TEST(ExactStream, EveryKindAgainstTheModel) {
  const std::pair<float, float> scales[] = {
      {1, 1}, {1.5f, 0.7f}, {0.7f, 1.5f}, {1.1f, 1.3f}, {2.5f, 0.3f}, {0.3333333f, 3},
  };
  const std::pair<int, int> extents[] = {{203, 117}, {100, 349}, {639, 60}, {660, 360}};
  const std::pair<int, int> kinds[] = {{0, 1}, {5, 3}, {1, 5}, {1, 7},
                                       {2, 0}, {2, 1}, {3, 2}, {4, 1}};
  Video video;
  DrawTestPicture(video, 5);
  for (const auto& [kind, mode] : kinds) {
    for (const auto& [xs, ys] : scales) {
      for (const auto& [mx, my] : extents) {
        for (int rotate : {0, 1}) {
          const int invert = (mx + rotate) % 2;
          ExpectModelBytes(video, {kind, mode, xs, ys, rotate, invert, rotate, mx, my});
        }
      }
    }
  }
}

// The full screen at the scales a printer is most often set to.
TEST(ExactStream, FullScreenAgainstTheModel) {
  const Case cases[] = {
      {3, 3, 1, 1, 0, 0, 0, 639, 349},        {3, 1, 1.5f, 1.5f, 1, 0, 0, 639, 349},
      {4, 0, 0.75f, 1.2f, 0, 1, 1, 639, 349}, {0, 1, 1, 1, 0, 0, 0, 639, 349},
      {0, 3, 1.2f, 0.6f, 1, 0, 0, 639, 349},  {5, 1, 2, 2, 0, 1, 0, 639, 349},
      {1, 7, 1, 1, 0, 0, 0, 639, 349},        {1, 8, 2.4f, 1.8f, 1, 1, 0, 639, 349},
      {2, 0, 1, 1, 0, 0, 0, 639, 349},        {2, 3, 0.9f, 2.7f, 1, 0, 1, 639, 349},
  };
  Video video;
  DrawTestPicture(video, 9);
  for (const Case& c : cases) ExpectModelBytes(video, c);
}

// Long runs of one colour, where the encoders reuse a read for many dots,
// broken by single pixels at every phase of the scale steps.
TEST(ExactStream, RunsAndLonePixels) {
  Video video;
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  g.Rectangle(10, 10, 200, 120, 3, true);
  for (int i = 0; i < 60; ++i) {
    g.SetPixel(5 + i * 7, 3 + i * 5 % 140, 14);
    g.SetPixel(12 + i * 3, 11 + i % 9, 0);
  }
  const std::pair<float, float> scales[] = {{3, 3}, {2.2f, 4.7f}, {0.45f, 0.45f}, {6, 0.9f}};
  const std::pair<int, int> kinds[] = {{0, 0}, {5, 2}, {1, 4}, {2, 2}, {3, 0}, {4, 0}};
  for (const auto& [kind, mode] : kinds) {
    for (const auto& [xs, ys] : scales) {
      for (int rotate : {0, 1}) {
        ExpectModelBytes(video, {kind, mode, xs, ys, rotate, rotate, 0, 220, 150});
      }
    }
  }
}

}  // namespace
}  // namespace morva
