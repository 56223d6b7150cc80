#include "gtext/graphics_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace morva {

namespace {

// Raster fonts larger than this are taken for damaged files rather than
// fonts anyone would put on a 640x350 screen.
constexpr int kMostPixels = 255;
// A font file larger than this is no raster font file.
constexpr std::uintmax_t kMostFileBytes = 4 << 20;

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

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  if (error || size > kMostFileBytes) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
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

// Whether a face is a raster font this facility can draw with, its size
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

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The registered font number a part of a font set names ("n3", " N 3 "),
// nullopt if it names none in that form.
std::optional<int> PartNumber(std::string_view part) {
  std::string compact;
  for (char c : part)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  if (compact.size() < 2 || std::tolower(static_cast<unsigned char>(compact[0])) != 'n')
    return std::nullopt;
  int n = 0;
  const char* first = compact.data() + 1;
  const char* last = compact.data() + compact.size();
  const auto [end, error] = std::from_chars(first, last, n);
  if (error != std::errc{} || end != last) return std::nullopt;
  return n;
}

}  // namespace

struct GraphicsText::Library {
  FT_Library ft = nullptr;
  Library() {
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

GraphicsText::GraphicsText() : library_(std::make_unique<Library>()) {}

GraphicsText::~GraphicsText() = default;

void GraphicsText::SetFontCapacity(int most_registered, int most_loaded) {
  if (most_registered <= 0 || most_loaded <= 0) {
    error_ = Error::kBadCapacity;
    return;
  }
  most_registered_ = most_registered;
  most_loaded_ = most_loaded;
  registered_.clear();
  loaded_.clear();
  current_ = 0;
  error_ = Error::kNone;
}

int GraphicsText::RegisterFontFile(const std::string& file_name) {
  error_ = Error::kNone;
  auto bytes = ReadFile(file_name);
  if (!bytes) {
    error_ = Error::kFileNotFound;
    return 0;
  }
  auto file = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  if (!library_->ft || !IsNewExecutable(*file)) {
    error_ = Error::kBadFontFile;
    return 0;
  }
  long faces = 0;
  {
    FaceHandle probe(library_->ft, *file, 0);
    if (!probe.get()) {
      error_ = Error::kBadFontFile;
      return 0;
    }
    faces = probe.get()->num_faces;
  }
  // The whole file is checked before any of its fonts is registered, so that
  // a damaged file leaves the registrations as they were.
  std::vector<Registration> found;
  for (long i = 0; i < faces; ++i) {
    FaceHandle face(library_->ft, *file, i);
    if (!face.get() || !PrepareFace(face.get())) {
      error_ = Error::kBadFontFile;
      return 0;
    }
    found.push_back(Registration{file, i});
  }
  if (found.empty()) {
    error_ = Error::kBadFontFile;
    return 0;
  }
  const std::size_t room = static_cast<std::size_t>(most_registered_) - registered_.size();
  if (found.size() > room) {
    found.resize(room);
    error_ = Error::kTooManyFonts;
  }
  registered_.insert(registered_.end(), found.begin(), found.end());
  return static_cast<int>(found.size());
}

bool GraphicsText::LoadRegistered(std::size_t index, LoadedFont& font) {
  const Registration& r = registered_[index];
  FaceHandle handle(library_->ft, *r.file, r.face_index);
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

int GraphicsText::LoadFontSet(std::string_view font_set) {
  error_ = Error::kNone;
  std::vector<LoadedFont> fonts;
  std::string_view rest = font_set;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = Trim(rest.substr(0, slash));
    const auto n = PartNumber(part);
    if (!n || *n < 1 || *n > RegisteredCount()) {
      error_ = Error::kBadFontSet;
    } else if (static_cast<int>(fonts.size()) >= most_loaded_) {
      error_ = Error::kTooManyFonts;
    } else {
      LoadedFont font;
      if (LoadRegistered(static_cast<std::size_t>(*n - 1), font))
        fonts.push_back(std::move(font));
      else
        error_ = Error::kBadFontFile;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  loaded_ = std::move(fonts);
  current_ = 0;
  return LoadedCount();
}

void GraphicsText::UseFont(int loaded_number) {
  if (loaded_.empty()) {
    error_ = Error::kNoFontLoaded;
    return;
  }
  const int c = LoadedCount();
  const int n = loaded_number <= 0 ? 1 : (loaded_number - 1) % c + 1;
  current_ = static_cast<std::size_t>(n - 1);
}

void GraphicsText::SetTextInk(int colour) {
  // std::abs of the most negative int is undefined; it wraps like any other.
  const long magnitude = std::labs(static_cast<long>(colour));
  ink_ = static_cast<int>(magnitude % 16);
}

int GraphicsText::DrawFontText(GraphicsScreen& screen, float x, float y, std::string_view text) {
  if (loaded_.empty()) {
    error_ = Error::kNoFontLoaded;
    return 0;
  }
  const LoadedFont& font = loaded_[current_];
  // Positions far outside the screen draw nothing, but must not overflow.
  const auto pixel = [](float v) {
    if (!std::isfinite(v)) return 1 << 24;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e7f, 1.0e7f)));
  };
  int pen = pixel(x);
  const int top = pixel(y);
  int width = 0;
  for (unsigned char c : text) {
    const CharImage& image = font.chars[c];
    for (int row = 0; row < image.rows; ++row)
      for (int col = 0; col < image.width; ++col)
        if (image.pixels[static_cast<std::size_t>(row) * image.width + col])
          screen.SetPixel(pen + image.left + col, top + image.top + row, ink_);
    pen += image.advance;
    width += image.advance;
  }
  return width;
}

void GraphicsText::ForgetFontFiles() {
  registered_.clear();
}

int GraphicsText::FontHeight(int loaded_number) const {
  if (loaded_number < 1 || loaded_number > LoadedCount()) return 0;
  return loaded_[static_cast<std::size_t>(loaded_number - 1)].height;
}

std::string FindFontFile(const std::string& name) {
  std::error_code error;
  if (std::filesystem::exists(name, error)) return name;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = program.parent_path() / name;
    if (std::filesystem::exists(beside, error)) return beside.string();
    const auto installed = program.parent_path().parent_path() / "share" / "morva" / name;
    if (std::filesystem::exists(installed, error)) return installed.string();
  }
  return name;
}

}  // namespace morva
