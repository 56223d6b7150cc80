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
using testing::ModelDumpBytes;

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
  const std::string want = ModelDumpBytes(video.Graphics(), s);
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
