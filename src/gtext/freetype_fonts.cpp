// Font files read with FreeType's Windows raster font driver.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "gtext/raster_font.h"
#include "platform/program_folder.h"

namespace morva {

namespace {

// Raster fonts larger than this are taken for damaged files rather than
// fonts anyone would put on a 640x350 screen.
constexpr int kMostPixels = 255;
// A font file larger than this is no raster font file.
constexpr std::uintmax_t kMostFileBytes = 4 << 20;

// The font rendering library, opened for each font file and closed with it.
class Library {
 public:
  Library() {
    if (FT_Init_FreeType(&ft_) != 0) ft_ = nullptr;
  }
  ~Library() {
    if (ft_) FT_Done_FreeType(ft_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return ft_; }

 private:
  FT_Library ft_ = nullptr;
};

// Owns one opened face and closes it however the caller leaves.
class FaceHandle {
 public:
  FaceHandle(FT_Library library, const std::vector<std::uint8_t>& bytes, long index) {
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index,
                           &face_) != 0)
      face_ = nullptr;
  }
  ~FaceHandle() {
    if (face_) FT_Done_Face(face_);
  }
  FaceHandle(const FaceHandle&) = delete;
  FaceHandle& operator=(const FaceHandle&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

// The bytes of a font file. Opened without blocking and read only when it
// is a regular file, so that a FIFO or a device of that name can neither
// hold the title screen nor feed it for ever.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uintmax_t>(st.st_size) > kMostFileBytes) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // the file shrank or cannot be read
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

// A font file must be a New Executable: an MZ stub whose header points at an
// NE header. The raster font reader also takes bare fonts and other
// executables, which this program does not.
bool IsNewExecutable(const std::vector<std::uint8_t>& b) {
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
  const std::size_t ne = Le16(b, 0x3C) | static_cast<std::size_t>(Le16(b, 0x3E)) << 16;
  return ne + 2 <= b.size() && b[ne] == 'N' && b[ne + 1] == 'E';
}

// Whether a face is a raster font this program can draw with, its size
// selected and its character map set.
bool PrepareFace(FT_Face face) {
  const char* format = FT_Get_Font_Format(face);
  if (!format || std::string_view(format) != "Windows FNT") return false;
  if (face->num_fixed_sizes < 1 || face->num_charmaps < 1) return false;
  // The raster font reader selects no character map by itself, and sizing
  // by pixel size can fail on these faces; the first strike is the font.
  if (FT_Set_Charmap(face, face->charmaps[0]) != 0) return false;
  if (FT_Select_Size(face, 0) != 0) return false;
  const int height = face->available_sizes[0].height;
  return height > 0 && height <= kMostPixels;
}

class FreeTypeFontFile final : public FontFile {
 public:
  FreeTypeFontFile(std::vector<std::uint8_t> bytes, int count)
      : bytes_(std::move(bytes)), count_(count) {}

  // The opened file, or nullptr when it is not one whose every font can be
  // prepared.
  static std::shared_ptr<const FontFile> Open(std::vector<std::uint8_t> bytes) {
    if (!IsNewExecutable(bytes)) return nullptr;
    auto file = std::make_shared<FreeTypeFontFile>(std::move(bytes), 0);
    if (!file->library_.get()) return nullptr;
    long faces = 0;
    {
      FaceHandle probe(file->library_.get(), file->bytes_, 0);
      if (!probe.get()) return nullptr;
      faces = probe.get()->num_faces;
    }
    if (faces < 1 || faces > 0xFFFF) return nullptr;
    for (long i = 0; i < faces; ++i) {
      FaceHandle face(file->library_.get(), file->bytes_, i);
      if (!face.get() || !PrepareFace(face.get())) return nullptr;
    }
    file->count_ = static_cast<int>(faces);
    return file;
  }

  int FontCount() const override { return count_; }
  bool Draw(int index, RasterFont& font) const override;

 private:
  Library library_;
  std::vector<std::uint8_t> bytes_;
  int count_;
};

bool FreeTypeFontFile::Draw(int index, RasterFont& font) const {
  if (index < 0 || index >= count_) return false;
  FaceHandle handle(library_.get(), bytes_, index);
  FT_Face face = handle.get();
  if (!face || !PrepareFace(face)) return false;
  font.height = face->available_sizes[0].height;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);

  auto render = [&](FT_UInt glyph_index, CharImage& image) {
    if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width > kMostPixels || bitmap.rows > kMostPixels) return false;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.width > 0 && bitmap.rows > 0)
      return false;
    image.advance = static_cast<int>(slot->advance.x >> 6);
    image.left = slot->bitmap_left;
    image.top = ascent - slot->bitmap_top;
    image.width = static_cast<int>(bitmap.width);
    image.rows = static_cast<int>(bitmap.rows);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.rows, 0);
    for (int row = 0; row < image.rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (int col = 0; col < image.width; ++col)
        image.pixels[static_cast<std::size_t>(row) * image.width + col] =
            (line[col >> 3] >> (7 - (col & 7))) & 1;
    }
    return true;
  };

  // The character a font lacks is drawn as its default character, which the
  // raster font reader gives as glyph 0.
  CharImage fallback;
  if (!render(0, fallback)) return false;
  for (int code = 0; code < 256; ++code) {
    const FT_UInt glyph_index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (glyph_index == 0 || !render(glyph_index, font.chars[code])) font.chars[code] = fallback;
  }
  return true;
}

}  // namespace

std::shared_ptr<const FontFile> OpenFontFile(const std::string& name, FontFileProblem& problem) {
  auto bytes = ReadFile(name);
  if (!bytes) {
    problem = FontFileProblem::kNotFound;
    return nullptr;
  }
  auto file = FreeTypeFontFile::Open(std::move(*bytes));
  problem = file ? FontFileProblem::kNone : FontFileProblem::kNotAFontFile;
  return file;
}

std::string FindFontFile(const std::string& name) {
  std::error_code error;
  if (std::filesystem::exists(name, error)) return name;
  if (const std::filesystem::path folder = ProgramFolder(); !folder.empty()) {
    const auto beside = folder / name;
    if (std::filesystem::exists(beside, error)) return beside.string();
    const auto installed = folder.parent_path() / "share" / "morva" / name;
    if (std::filesystem::exists(installed, error)) return installed.string();
  }
  return name;
}

}  // namespace morva
