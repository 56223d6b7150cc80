#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "dump/screen_dump.h"
#include "dump/screen_picture.h"
#include "dump_support.h"
#include "files/config_files.h"
#include "platform/run_error.h"
#include "support/design_fixture.h"

namespace morva {
namespace {

using testing::B;
using testing::Decode;
using testing::DrawTestPicture;
using testing::DumpBytes;
using testing::PrintedDot;
using testing::PrintedDots;
using testing::Settings;

// The full screen, upright or turned, one dot per pixel: the byte counts and
// command sequences a printer sees.
struct StreamCase {
  const char* name;
  int kind;
  int mode;
  int rotate;
  std::size_t size;
  std::string start;   // set-up bytes
  std::string header;  // the first row or band header, straight after them
  std::string end;     // the last bytes, form feed included
  std::size_t lines;   // printed rows or bands
  std::size_t data;    // data bytes in each
};

TEST(EncoderStream, FullScreenCountsAndCommands) {
  const StreamCase cases[] = {
      {"kind 3 mode 3", 3, 3, 0, 30117, B({27, 42, 116, 51, 48, 48, 82, 27, 42, 114, 48, 65}),
       B({27, 42, 98, 56, 48, 87}), B({27, 42, 114, 66, 12}), 350, 80},
      {"kind 4 mode 0", 4, 0, 0, 30117, B({27, 42, 114, 50, 52, 48, 48, 83, 27, 42, 114, 65}),
       B({27, 42, 98, 56, 48, 87}), B({27, 42, 114, 66, 12}), 350, 80},
      {"kind 3 rotated", 3, 0, 1, 11 + 640 * 50 + 5,
       B({27, 42, 116, 55, 53, 82, 27, 42, 114, 48, 65}), B({27, 42, 98, 52, 52, 87}),
       B({27, 42, 114, 66, 12}), 640, 44},
      {"kind 0 mode 1", 0, 1, 0, 28437, B({27, 65, 8, 27, 50}), B({27, 76, 128, 2}),
       B({13, 10, 13, 10, 27, 65, 12, 27, 50, 12}), 44, 640},
      {"kind 5 mode 1", 5, 1, 0, 28433, B({27, 65, 8}), B({27, 76, 128, 2}),
       B({13, 10, 13, 10, 27, 65, 12, 12}), 44, 640},
      {"kind 1 mode 7", 1, 7, 0, 28911, B({27, 65, 8}), B({27, 42, 39, 128, 2}),
       B({13, 10, 27, 64, 12}), 15, 1920},
      {"kind 2 mode 0", 2, 0, 0, 38528, B({27, 76, 48, 55}), B({27, 59, 48, 54, 52, 48}),
       B({13, 10, 27, 26, 73, 12}), 15, 2560},
      {"kind 0 rotated", 0, 0, 1, 5 + 80 * (4 + 350 + 2) + 2 + 5 + 1, B({27, 65, 8, 27, 50}),
       B({27, 75, 94, 1}), B({13, 10, 13, 10, 27, 65, 12, 27, 50, 12}), 80, 350},
  };
  Video video;
  DrawTestPicture(video);
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    DumpSettings s = Settings(c.kind, c.mode);
    s.RotateImage = static_cast<std::int16_t>(c.rotate);
    const std::string bytes = DumpBytes(video, s);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    EXPECT_EQ(bytes.substr(c.start.size(), c.header.size()), c.header);
    ASSERT_GE(bytes.size(), c.end.size());
    EXPECT_EQ(bytes.substr(bytes.size() - c.end.size()), c.end);
    std::string why;
    const auto decoded = Decode(bytes, ChooseEncoder(s), &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(decoded->lines.size(), c.lines);
    for (const std::string& line : decoded->lines) ASSERT_EQ(line.size(), c.data);
  }
}

// The size of a dump is known before it is encoded, for every kind, mode,
// scale and extent: what the batch command's bound is checked against.
TEST(EncoderStream, SizeIsKnownBeforeEncoding) {
  struct Shape {
    const char* what;
    float x_scale, y_scale;
    int max_x, max_y, rotate, no_form_feed;
  };
  const Shape shapes[] = {
      {"full screen", 1, 1, 639, 349, 0, 0},
      {"rotated, no form feed", 1, 1, 639, 349, 1, 1},
      {"scaled up and down", 2.5f, 0.3f, 639, 349, 0, 0},
      {"the widest four-digit column count", 16, 1, 623, 9, 0, 0},
      {"part of a band", 1, 1, 99, 12, 0, 0},
      {"nothing across", 1, 1, -1, 349, 0, 0},
      {"nothing down", 1, 1, 639, -5, 0, 1},
  };
  Video video;
  DrawTestPicture(video);
  for (const Shape& shape : shapes) {
    for (int kind = 0; kind <= 5; ++kind) {
      for (int mode : {0, 3, 7}) {
        SCOPED_TRACE(::testing::Message() << shape.what << ", kind " << kind << " mode " << mode);
        DumpSettings s = Settings(kind, mode);
        s.XScale = shape.x_scale;
        s.YScale = shape.y_scale;
        s.ScreenMaxX = static_cast<std::int16_t>(shape.max_x);
        s.ScreenMaxY = static_cast<std::int16_t>(shape.max_y);
        s.RotateImage = static_cast<std::int16_t>(shape.rotate);
        s.NoFormFeed = static_cast<std::int16_t>(shape.no_form_feed);
        EXPECT_EQ(DumpStreamBytes(s), DumpBytes(video, s).size());
      }
    }
  }
}

// What each PrinterMode selects: the set-up and the first header. Modes past
// a kind's table and below zero count as 0.
TEST(EncoderStream, ModeTables) {
  struct Case {
    int kind;
    int mode;
    std::string prefix;
  };
  const std::string k0 = B({27, 65, 8, 27, 50});
  const std::string w = B({128, 2});
  const Case cases[] = {
      {3, 0, "\x1b*t75R\x1b*r0A\x1b*b80W"},
      {3, 1, "\x1b*t100R\x1b*r0A\x1b*b80W"},
      {3, 2, "\x1b*t150R\x1b*r0A\x1b*b80W"},
      {3, 3, "\x1b*t300R\x1b*r0A\x1b*b80W"},
      {3, 7, "\x1b*t75R\x1b*r0A\x1b*b80W"},
      {3, -1, "\x1b*t75R\x1b*r0A\x1b*b80W"},
      {4, 1, "\x1b*r3300S\x1b*rA\x1b*b80W"},
      {4, 2, "\x1b*r2400S\x1b*rA\x1b*b80W"},
      {4, 3, "\x1b*r2400S\x1b*rA\x1b*b80W"},
      {4, -2, "\x1b*r2400S\x1b*rA\x1b*b80W"},
      {0, 0, k0 + "\x1bK" + w},
      {0, 2, k0 + "\x1bY" + w},
      {0, 3, k0 + "\x1bZ" + w},
      {0, 4, k0 + "\x1bK" + w},
      {0, -1, k0 + "\x1bK" + w},
      {5, 3, B({27, 65, 8}) + "\x1bZ" + w},
      {5, 9, B({27, 65, 8}) + "\x1bK" + w},
      {1, 4, B({27, 65, 8, 27, 42, 32}) + w},
      {1, 5, B({27, 65, 8, 27, 42, 33}) + w},
      {1, 6, B({27, 65, 8, 27, 42, 38}) + w},
      {1, 8, B({27, 65, 8, 27, 42, 40}) + w},
      {2, 1, B({27, 76, 48, 55, 27, 29}) + "0640"},
      {2, 2, B({27, 76, 48, 55, 27, 59}) + "0640"},
      {2, 5, B({27, 76, 48, 55, 27, 59}) + "0640"},
  };
  Video video;
  DrawTestPicture(video);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " mode " << c.mode);
    const std::string bytes = DumpBytes(video, Settings(c.kind, c.mode));
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix);
  }
}

// Settings that name no encoder of their own run another one byte for byte.
TEST(EncoderStream, KindsThatRunAnotherEncoder) {
  struct Case {
    int kind;
    int mode;
    int same_kind;
    int same_mode;
  };
  const Case cases[] = {
      {6, 0, 0, 0}, {99, 1, 0, 1}, {-1, 3, 0, 3}, {6, 9, 0, 0},  {1, 0, 5, 0},  {1, 1, 5, 1},
      {1, 2, 5, 2}, {1, 3, 5, 3},  {1, 9, 5, 0},  {1, -1, 5, 0}, {1, -4, 5, 0}, {-300, -2, 0, 0},
  };
  Video video;
  DrawTestPicture(video);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " mode " << c.mode);
    DumpSettings s = Settings(c.kind, c.mode);
    s.ScreenMaxX = 300;
    s.XScale = 1.5f;
    DumpSettings same = s;
    same.PrinterKind = static_cast<std::int16_t>(c.same_kind);
    same.PrinterMode = static_cast<std::int16_t>(c.same_mode);
    EXPECT_EQ(DumpBytes(video, s), DumpBytes(video, same));
  }
}

// RotateImage turns the image only when it is exactly 1.
TEST(EncoderStream, RotateOnlyForOne) {
  Video video;
  DrawTestPicture(video);
  for (int rotate : {2, -1, 100}) {
    SCOPED_TRACE(rotate);
    DumpSettings s = Settings(3, 0);
    s.RotateImage = static_cast<std::int16_t>(rotate);
    EXPECT_EQ(DumpBytes(video, s), DumpBytes(video, Settings(3, 0)));
  }
}

// The encoders that the dot tests run through, with the rows of each band.
struct Encoder {
  int kind;
  int mode;
  int band_rows;  // 1 for the laser kinds
};
constexpr Encoder kEncoders[] = {
    {0, 0, 8}, {5, 2, 8}, {1, 4, 24}, {1, 8, 24}, {2, 1, 24}, {3, 0, 1}, {4, 1, 1},
};

std::string Describe(const DumpSettings& s) {
  std::ostringstream os;
  os << "kind " << s.PrinterKind << " mode " << s.PrinterMode << " scales " << s.XScale << "/"
     << s.YScale << " rotate " << s.RotateImage << " invert " << s.InvertDots << " no-ff "
     << s.NoFormFeed << " max " << s.ScreenMaxX << "," << s.ScreenMaxY;
  return os.str();
}

// Decodes a dump of the settings and checks its layout and every dot.
void CheckDots(Video& video, const DumpSettings& s, int band_rows) {
  SCOPED_TRACE(Describe(s));
  const bool rotate = s.RotateImage == 1;
  const int across = (rotate ? s.ScreenMaxY : s.ScreenMaxX) + 1;
  const int down = (rotate ? s.ScreenMaxX : s.ScreenMaxY) + 1;
  const int W = static_cast<int>(across * s.XScale);
  const int H = static_cast<int>(down * s.YScale);
  const EncoderChoice choice = ChooseEncoder(s);
  std::string why;
  const auto decoded = Decode(DumpBytes(video, s), choice, &why);
  ASSERT_TRUE(decoded) << why;
  EXPECT_EQ(decoded->form_feed, s.NoFormFeed == 0);
  EXPECT_EQ(decoded->lines.size(), static_cast<std::size_t>((H + band_rows - 1) / band_rows));
  if (band_rows == 1) {
    EXPECT_EQ(decoded->bytes_per_row, (W + 7) / 8);
  } else {
    EXPECT_EQ(decoded->W, W);
  }
  EXPECT_EQ(CompareWithScreen(*decoded, choice, video.Graphics(), s), "");
}

TEST(EncoderDots, EveryDotMatchesTheScreen) {
  const std::pair<float, float> scales[] = {{1, 1},    {2, 2},       {0.5f, 0.5f}, {1.5f, 1.5f},
                                            {2, 0.5f}, {0.5f, 1.5f}, {1.5f, 2}};
  Video video;
  DrawTestPicture(video, 7);
  for (const Encoder& e : kEncoders) {
    for (int rotate : {0, 1}) {
      for (const auto& [x, y] : scales) {
        for (int invert : {0, 1}) {
          {
            const int no_ff = (rotate + invert) % 2 == 0 ? 0 : -3;
            DumpSettings s = Settings(e.kind, e.mode);
            // Neither a multiple of 8 nor of 24, and part of the screen only.
            s.ScreenMaxX = 203;
            s.ScreenMaxY = 117;
            s.XScale = x;
            s.YScale = y;
            s.RotateImage = static_cast<std::int16_t>(rotate);
            s.InvertDots = static_cast<std::int16_t>(invert);
            s.NoFormFeed = static_cast<std::int16_t>(no_ff);
            CheckDots(video, s, e.band_rows);
          }
        }
      }
    }
  }
}

TEST(EncoderDots, FullScreenMatchesTheScreen) {
  Video video;
  DrawTestPicture(video, 11);
  for (const Encoder& e : kEncoders) {
    for (int rotate : {0, 1}) {
      DumpSettings s = Settings(e.kind, e.mode);
      s.RotateImage = static_cast<std::int16_t>(rotate);
      CheckDots(video, s, e.band_rows);
    }
  }
}

// The plot screens fill their plot rectangle with the plot background, blue
// with the shipped settings. The dump prints that colour as paper, so the
// printed rectangle holds the grid and the curves, as the screen does, and
// not one solid block; inverted, the background takes the ink.
TEST(EncoderDots, PlotBackgroundPrintsAsPaper) {
  constexpr int kBlue = 1;  // item 1 of the shipped MORVA.CFG
  const std::filesystem::path shown =
      std::filesystem::path(MORVA_SOURCE_DIR) / "tests" / "sessions" / "bode_plot";
  for (const char* name : {"bode.png", "step.png"}) {
    SCOPED_TRACE(name);
    Video video;
    video.SetGraphicsMode();
    std::string error;
    ASSERT_TRUE(ReadScreenPicture((shown / name).string(), video.Graphics(), error)) << error;
    const GraphicsScreen& screen = video.Graphics();
    // Well inside the plot rectangle of either plot.
    const auto in_plot = [](int x, int y) { return x >= 90 && x <= 550 && y >= 40 && y <= 280; };
    int area = 0;
    int lit = 0;  // any colour but 0
    int ink = 0;  // neither 0 nor the background
    for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
        if (!in_plot(x, y)) continue;
        ++area;
        const int colour = screen.GetPixel(x, y);
        lit += colour != 0;
        ink += colour != 0 && colour != kBlue;
      }
    }
    ASSERT_GT(ink, 500) << "the curves and the grid";
    ASSERT_LT(ink, area / 4);
    ASSERT_GT(lit, area * 9 / 10);

    DumpSettings rotated_epson = Settings(0, 1);
    rotated_epson.RotateImage = 1;
    DumpSettings inverted = DefaultDumpSettings();
    inverted.InvertDots = 1;
    for (const DumpSettings& s : {DefaultDumpSettings(), rotated_epson, inverted}) {
      SCOPED_TRACE(Describe(s));
      const EncoderChoice choice = ChooseEncoder(s);
      std::string why;
      const auto decoded = Decode(DumpBytes(video, s, kBlue), choice, &why);
      ASSERT_TRUE(decoded) << why;
      EXPECT_EQ(CompareWithScreen(*decoded, choice, screen, s, kBlue), "");
    }
    // The shipped printer prints one dot per pixel, upright: the dots in the
    // rectangle are the ink, where a plain dump fills nearly all of it.
    for (const int paper : {kBlue, 0}) {
      SCOPED_TRACE(paper);
      const EncoderChoice choice = ChooseEncoder(DefaultDumpSettings());
      std::string why;
      const auto decoded = Decode(DumpBytes(video, DefaultDumpSettings(), paper), choice, &why);
      ASSERT_TRUE(decoded) << why;
      int printed = 0;
      for (const PrintedDot& dot : PrintedDots(*decoded, choice))
        printed += dot.on && in_plot(dot.c, dot.r);
      EXPECT_EQ(printed, paper == kBlue ? ink : lit);
    }
  }
}

// A blank screen prints no dot, and every dot when inverted: also the dots
// past the screen's edge (the last band's spare rows, the laser row's spare
// bits, a ScreenMaxX beyond the screen).
TEST(EncoderDots, BlankScreenGivesEmptyOrFullBytes) {
  Video video;
  video.SetGraphicsMode();
  for (const Encoder& e : kEncoders) {
    for (int rotate : {0, 1}) {
      for (int invert : {0, 5}) {
        for (int max_x : {639, 700}) {
          DumpSettings s = Settings(e.kind, e.mode);
          s.RotateImage = static_cast<std::int16_t>(rotate);
          s.InvertDots = static_cast<std::int16_t>(invert);
          s.ScreenMaxX = static_cast<std::int16_t>(max_x);
          s.YScale = 2;
          SCOPED_TRACE(Describe(s));
          std::string why;
          const auto decoded = Decode(DumpBytes(video, s), ChooseEncoder(s), &why);
          ASSERT_TRUE(decoded) << why;
          ASSERT_FALSE(decoded->lines.empty());
          const char want = invert ? '\xff' : '\0';
          for (const std::string& line : decoded->lines) {
            ASSERT_EQ(line.find_first_not_of(want), std::string::npos);
          }
        }
      }
    }
  }
}

// Where single pixels land on the paper: a turned image starts with the
// screen's right-hand column as its first row and its top row along the left.
TEST(EncoderDots, SinglePixelsLandWhereExpected) {
  struct Case {
    int rotate;
    int x;
    int y;
    int row;
    int column;
  };
  const Case cases[] = {
      {0, 5, 7, 7, 5},   {0, 639, 349, 349, 639}, {1, 639, 0, 0, 0},
      {1, 0, 0, 639, 0}, {1, 639, 349, 0, 349},   {1, 600, 10, 39, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rotate " << c.rotate << " pixel " << c.x << "," << c.y);
    Video video;
    video.SetGraphicsMode();
    video.Graphics().SetPixel(c.x, c.y, 12);
    DumpSettings s = Settings(3, 0);
    s.RotateImage = static_cast<std::int16_t>(c.rotate);
    std::string why;
    const auto decoded = Decode(DumpBytes(video, s), ChooseEncoder(s), &why);
    ASSERT_TRUE(decoded) << why;
    std::vector<std::pair<int, int>> on;
    for (const testing::PrintedDot& dot : PrintedDots(*decoded, ChooseEncoder(s))) {
      if (dot.on) on.emplace_back(dot.r, dot.c);
    }
    EXPECT_EQ(on, (std::vector<std::pair<int, int>>{{c.row, c.column}}));
  }
}

// XScale 2 prints each pixel twice side by side, 0.5 every other column.
TEST(EncoderDots, ScaledRowsRepeatOrSkipPixels) {
  Video video;
  video.SetGraphicsMode();
  // Pixels 0, 3 and 4 of the top row drawn: 1001 1000 ...
  for (int x : {0, 3, 4}) video.Graphics().SetPixel(x, 0, 9);
  struct Case {
    float xscale;
    std::string first_bytes;
  };
  const Case cases[] = {
      {1, B({0x98, 0x00})},
      {2, B({0xC3, 0xC0})},     // 11 00 00 11 | 11 00 00 00
      {0.5f, B({0xA0, 0x00})},  // pixels 0 2 4 6 ...: 1 0 1 0 0 0 0 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xscale);
    DumpSettings s = Settings(3, 0);
    s.XScale = c.xscale;
    const std::string bytes = DumpBytes(video, s);
    const std::string header =
        "\x1b*b" + std::to_string((static_cast<int>(640 * c.xscale) + 7) / 8) + "W";
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + header.size(), 2), c.first_bytes);
  }
}

TEST(EncoderGeometry, RefusesUnusableScales) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    float y;
    int code;
  };
  const Case cases[] = {
      {0, 1, err::kIllegalFunctionCall},
      {1, 0, err::kIllegalFunctionCall},
      {-1, 1, err::kIllegalFunctionCall},
      {1, -0.5f, err::kIllegalFunctionCall},
      {nan, 1, err::kIllegalFunctionCall},
      {1, nan, err::kIllegalFunctionCall},
      {inf, 1, err::kIllegalFunctionCall},
      {52, 1, err::kOverflow},
      {1, 94, err::kOverflow},
  };
  Video video;
  DrawTestPicture(video);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
    DumpSettings s = Settings(0, 0);
    s.XScale = c.x;
    s.YScale = c.y;
    testing::CaptureChannel channel;
    try {
      ScreenDump(video, s, channel);
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, c.code);
    }
    EXPECT_EQ(channel.bytes, "");
  }
}

// The largest image the counts can carry still prints; an extent below
// nothing prints as nothing.
// Kind 2 counts its columns in four digits: 9999 columns print, 10000 are
// an overflow before anything is sent. The other kinds take them.
TEST(EncoderGeometry, DecimalCountCarriesFourDigits) {
  Video video;
  DrawTestPicture(video);
  const struct {
    int kind;
    int max_x;  // at XScale 16: 9984 or 10000 columns
    int code;
  } cases[] = {{2, 623, 0}, {2, 624, err::kOverflow}, {0, 624, 0}, {1, 624, 0}, {3, 624, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", ScreenMaxX " << c.max_x);
    DumpSettings s = Settings(c.kind, 0);
    s.XScale = 16;
    s.ScreenMaxX = static_cast<std::int16_t>(c.max_x);
    s.ScreenMaxY = 30;
    testing::CaptureChannel channel;
    EXPECT_EQ(testing::ErrorCode([&] { ScreenDump(video, s, channel); }), c.code);
    if (c.code != 0) {
      EXPECT_EQ(channel.bytes, "");
    } else {
      std::string why;
      EXPECT_TRUE(Decode(channel.bytes, ChooseEncoder(s), &why)) << why;
    }
  }
}

TEST(EncoderGeometry, Extents) {
  struct Case {
    int max_x;
    int max_y;
    float xscale;
    int W;
    int H;
  };
  const Case cases[] = {
      {639, 349, 51.1875f, 32760, 350},
      {-1, 349, 1, 0, 350},
      {-20, -7, 1, 0, 0},
      {0, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    DumpSettings s = Settings(0, 0);
    s.ScreenMaxX = static_cast<std::int16_t>(c.max_x);
    s.ScreenMaxY = static_cast<std::int16_t>(c.max_y);
    s.XScale = c.xscale;
    const DumpGeometry g = ComputeDumpGeometry(s);
    EXPECT_EQ(g.W, c.W) << c.max_x;
    EXPECT_EQ(g.H, c.H) << c.max_y;
  }
  // No dots across: every band and row is empty, the commands still go out.
  Video video;
  DrawTestPicture(video);
  for (const Encoder& e : kEncoders) {
    DumpSettings s = Settings(e.kind, e.mode);
    s.ScreenMaxX = -20;
    SCOPED_TRACE(Describe(s));
    std::string why;
    const auto decoded = Decode(DumpBytes(video, s), ChooseEncoder(s), &why);
    ASSERT_TRUE(decoded) << why;
    for (const std::string& line : decoded->lines) EXPECT_EQ(line, "");
  }
}

// Tiny scales step far past the screen between dots; the dump still keeps
// to the command set and prints only what lies on the screen.
TEST(EncoderGeometry, TinyScales) {
  const std::pair<float, float> scales[] = {
      {0.002f, 1}, {1, 0.003f}, {1e-6f, 1e-30f}, {0.01f, 0.02f}};
  Video video;
  DrawTestPicture(video);
  for (const Encoder& e : kEncoders) {
    for (const auto& [x, y] : scales) {
      for (int rotate : {0, 1}) {
        DumpSettings s = Settings(e.kind, e.mode);
        s.XScale = x;
        s.YScale = y;
        s.RotateImage = static_cast<std::int16_t>(rotate);
        CheckDots(video, s, e.band_rows);
      }
    }
  }
}

}  // namespace
}  // namespace morva
