// The snapshot files: the exact text and colour listing of a text screen and
// of a graphics screen, and the picture read back from the PNG.

#include "platform/snapshot.h"

#include <png.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/system_calls.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line ends with a newline";
  return lines;
}

// Code points in a UTF-8 line.
std::size_t Characters(const std::string& line) {
  std::size_t n = 0;
  for (char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string Blanks(int n) {
  return std::string(n, ' ');
}

// A text screen with a few cells of known character and colour.
Video TextFixture() {
  Video video;
  TextScreen& t = video.Text();
  t.SetColor({Ink{14}, Paper{1}});
  t.Locate(1, 1);
  t.Print("Hi");
  t.SetColor({Ink{15}, Paper{11}});  // background 11 is kept as 3
  t.PutChar(25, 80, 201);
  t.SetColor({Ink{4}, Paper{7}});
  t.PutChar(2, 1, 0);  // code 0 lists as a blank
  t.PutChar(2, 2, 130);
  return video;
}

// A graphics screen with cell text, a line and a lone pixel.
Video GraphicsFixture() {
  Video video;
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  g.SetColor({Ink{14}, Paper{1}});  // a blue display background
  g.Locate(2, 3);
  g.Print("A");
  g.SetPixel(0, 0, 4);
  g.Line(0, 349, 639, 349, 10);
  return video;
}

TEST(SnapshotText, TextScreenListsEveryCell) {
  const std::vector<std::string> lines = Lines(SnapshotText(TextFixture()));
  ASSERT_EQ(lines.size(), 25u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Characters(lines[i]), 80u) << "line " << i + 1;
  }
  EXPECT_EQ(lines[0], "Hi" + Blanks(78));
  EXPECT_EQ(lines[1], " \xC3\xA9" + Blanks(78));
  EXPECT_EQ(lines[2], Blanks(80));
  EXPECT_EQ(lines[24], Blanks(79) + "\xE2\x95\x94");
}

TEST(SnapshotText, TextScreenColoursAreForegroundThenBackground) {
  const std::vector<std::string> lines = Lines(SnapshotColours(TextFixture()));
  ASSERT_EQ(lines.size(), 25u);
  std::string row1 = "E1E1";
  for (int i = 2; i < 80; ++i) row1 += "70";
  EXPECT_EQ(lines[0], row1);
  EXPECT_EQ(lines[1].substr(0, 6), "474770");
  EXPECT_EQ(lines[24].substr(156), "70F3");
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 160u);
}

TEST(SnapshotText, GraphicsScreenListsOnlyCellText) {
  const Video video = GraphicsFixture();
  const std::vector<std::string> text = Lines(SnapshotText(video));
  ASSERT_EQ(text.size(), 25u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(text[i], i == 1 ? "  A" + Blanks(77) : Blanks(80)) << "line " << i + 1;
  }
  const std::vector<std::string> colours = Lines(SnapshotColours(video));
  ASSERT_EQ(colours.size(), 25u);
  EXPECT_EQ(colours[1].substr(0, 8), "7070E170");
  EXPECT_EQ(colours[0], [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "70";
    return s;
  }());
}

// Reads a PNG back as 0xRRGGBB pixels.
std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<std::uint32_t> pixels(rgb.size() / 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
  }
  return pixels;
}

class SnapshotFiles : public ::testing::Test {
 protected:
  const testing::TempDir temp_{"morva-snapshot"};
  const fs::path dir_ = temp_.path();
};

TEST_F(SnapshotFiles, WritesTextColoursAndPictureOfEitherMode) {
  const struct {
    const char* name;
    Video video;
  } cases[] = {{"text", TextFixture()}, {"graphics", GraphicsFixture()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(WriteSnapshot(c.video, dir_.string(), c.name, error)) << error;
    const fs::path stem = dir_ / c.name;
    EXPECT_EQ(testing::ReadFile(stem.string() + ".txt"), SnapshotText(c.video));
    EXPECT_EQ(testing::ReadFile(stem.string() + ".col"), SnapshotColours(c.video));
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> picture = ReadPng(stem.string() + ".png", width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(picture, RenderPicture(c.video));
  }
}

TEST_F(SnapshotFiles, PictureUsesTheEgaColours) {
  std::string error;
  ASSERT_TRUE(WriteSnapshot(GraphicsFixture(), dir_.string(), "g", error)) << error;
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> p = ReadPng((dir_ / "g.png").string(), width, height);
  ASSERT_EQ(p.size(), 640u * 350u);
  EXPECT_EQ(p[0], 0xAA0000u) << "red pixel";
  EXPECT_EQ(p[1], 0x0000AAu) << "colour 0 shows blue on a blue display background";
  EXPECT_EQ(p[349 * 640 + 320], 0x55FF55u) << "light green line";
}

// A picture of at most 16 colours is written with 4 bits a pixel, of at
// most 256 with 8, others as RGB; each reads back as it was, also at odd
// widths.
TEST_F(SnapshotFiles, FewColoursAreWrittenAsAPalette) {
  const struct {
    int width, height;
    std::uint32_t colours;
    int bit_depth, colour_type;
  } cases[] = {
      {1, 1, 1, 4, PNG_COLOR_TYPE_PALETTE},    {3, 2, 2, 4, PNG_COLOR_TYPE_PALETTE},
      {17, 5, 16, 4, PNG_COLOR_TYPE_PALETTE},  {17, 5, 17, 8, PNG_COLOR_TYPE_PALETTE},
      {40, 7, 256, 8, PNG_COLOR_TYPE_PALETTE}, {40, 7, 257, 8, PNG_COLOR_TYPE_RGB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << ", " << c.colours << " colours");
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width * c.height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint32_t>((i * 7) % c.colours) * 0x0101u;
    }
    const fs::path path = dir_ / "colours.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.string(), c.width, c.height, pixels, error)) << error;
    int width = 0;
    int height = 0;
    EXPECT_EQ(ReadPng(path.string(), width, height), pixels);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // The header's bit depth and colour type follow the signature, the
    // chunk's length and type, and the width and height.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> head(26);
    ASSERT_TRUE(in.read(head.data(), 26));
    EXPECT_EQ(head[24], c.bit_depth);
    EXPECT_EQ(head[25], c.colour_type);
  }
}

// A picture given as indices into the 16 screen colours reads back as those
// colours, the last pixel of an odd row included.
TEST_F(SnapshotFiles, IndicesAreWrittenAsTheirColours) {
  for (const int width : {1, 3, 640}) {
    SCOPED_TRACE(width);
    const int height = 3;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
    std::vector<std::uint32_t> colours(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = static_cast<std::uint8_t>((i * 5 + 3) % 16);
      colours[i] = kEgaPalette[indices[i]];
    }
    const fs::path path = dir_ / "indices.png";
    std::string error;
    ASSERT_TRUE(WritePalettePng(path.string(), width, height, indices, kEgaPalette, error))
        << error;
    int w = 0;
    int h = 0;
    EXPECT_EQ(ReadPng(path.string(), w, h), colours);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }
  std::string error;
  EXPECT_FALSE(WritePalettePng((dir_ / "short.png").string(), 2, 2, {0, 0}, kEgaPalette, error));
}

TEST_F(SnapshotFiles, UnwritableFolderIsReportedWithItsPath) {
  std::string error;
  EXPECT_FALSE(WriteSnapshot(Video{}, (dir_ / "none").string(), "x", error));
  EXPECT_NE(error.find("x.txt"), std::string::npos) << error;
  EXPECT_FALSE(WritePng((dir_ / "none" / "y.png").string(), 2, 1, {0, 0}, error));
  EXPECT_NE(error.find("y.png"), std::string::npos) << error;
  EXPECT_FALSE(WritePng((dir_ / "z.png").string(), 2, 2, {0, 0}, error)) << "too few pixels";
  EXPECT_FALSE(fs::exists(dir_ / "z.png"));
}

// A disk that fills up while a snapshot is written leaves the snapshot
// taken before under that name whole: none of its three files is replaced.
TEST_F(SnapshotFiles, FullDiskLeavesTheEarlierSnapshotWhole) {
  std::string error;
  ASSERT_TRUE(WriteSnapshot(TextFixture(), dir_.string(), "s", error)) << error;
  const auto files = [this] {
    return testing::ReadFile(dir_ / "s.txt") + testing::ReadFile(dir_ / "s.col") +
           testing::ReadFile(dir_ / "s.png");
  };
  const std::string before = files();
  for (int full_at : {1, 2, 3}) {
    int writes = 0;
    SystemCalls filling;
    filling.write = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (++writes < full_at) return ::write(fd, bytes, count);
      errno = ENOSPC;
      return -1;
    };
    const ScopedSystemCalls in_place(filling);
    EXPECT_FALSE(WriteSnapshot(GraphicsFixture(), dir_.string(), "s", error)) << full_at;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(files(), before) << "full at write " << full_at;
    EXPECT_EQ(temp_.Listing(), "s.col s.png s.txt") << full_at;
  }
}

}  // namespace
}  // namespace morva
