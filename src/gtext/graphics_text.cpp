/*
 * Turns font files into glyph images and paints text with them, in two stages. Registering keeps a
 * shared handle to the file for each of its fonts; loading a font set has those files draw the
 * chosen fonts into `loaded_`, the only store that drawing reads. So a file must be registered
 * before a set can name its fonts, and a set loaded before text appears. Failures are left in
 * `error_`, which registering and loading reset first, while choosing and drawing do not.
 */
#include "gtext/graphics_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace morva {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The registered font number a part of a font set names ("n3", " N 3 "),
// nullopt if it names none in that form.
std::optional<int> PartNumber(std::string_view part) {
  // Blanks between digits go too, so "n 1 2" names font 12.
  std::string compact;
  for (char c : part)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  if (compact.size() < 2 || std::tolower(static_cast<unsigned char>(compact[0])) != 'n')
    return std::nullopt;
  int n = 0;
  const char* first = compact.data() + 1;
  const char* last = compact.data() + compact.size();
  const auto [end, error] = std::from_chars(first, last, n);
  // Turns away trailing characters ("n3x") and numbers too large for an int. "n-1" does parse, as
  // -1, and is left to the range check in LoadFontSet.
  if (error != std::errc{} || end != last) return std::nullopt;
  return n;
}

}  // namespace

GraphicsText::GraphicsText() = default;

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
  FontFileProblem problem = FontFileProblem::kNone;
  const std::shared_ptr<const FontFile> file = OpenFontFile(file_name, problem);
  if (!file) {
    error_ = problem == FontFileProblem::kNotFound ? Error::kFileNotFound : Error::kBadFontFile;
    return 0;
  }
  // The whole file was checked before any of its fonts is registered, so
  // that a damaged file leaves the registrations as they were.
  const std::size_t room = static_cast<std::size_t>(most_registered_) - registered_.size();
  std::size_t count = static_cast<std::size_t>(file->FontCount());
  if (count > room) {
    count = room;
    error_ = Error::kTooManyFonts;
  }
  for (std::size_t i = 0; i < count; ++i)
    registered_.push_back(Registration{file, static_cast<int>(i)});
  return static_cast<int>(count);
}

int GraphicsText::LoadFontSet(std::string_view font_set) {
  error_ = Error::kNone;
  // Collected apart from `loaded_`, which is replaced once every part has been tried. A part that
  // fails takes no number: if the second of three fails, the third becomes loaded font 2.
  std::vector<RasterFont> fonts;
  std::string_view rest = font_set;
  for (;;) {
    const std::size_t slash = rest.find('/');
    // Without a further slash this takes all that remains. An empty part, as after a trailing
    // slash, counts as a bad one.
    const std::string_view part = Trim(rest.substr(0, slash));
    const auto n = PartNumber(part);
    if (!n || *n < 1 || *n > RegisteredCount()) {
      error_ = Error::kBadFontSet;
    } else if (static_cast<int>(fonts.size()) >= most_loaded_) {
      error_ = Error::kTooManyFonts;
    } else {
      RasterFont font;
      const Registration& r = registered_[static_cast<std::size_t>(*n - 1)];
      if (r.file->Draw(r.index, font))
        fonts.push_back(std::move(font));
      else
        error_ = Error::kBadFontFile;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The old fonts go even when no part could be loaded; LoadedCount is then 0.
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
  // With 6 fonts loaded, 8 gives (8 - 1) % 6 + 1 = 2.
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
  const RasterFont& font = loaded_[current_];
  // Positions far outside the screen draw nothing, but must not overflow.
  const auto pixel = [](float v) {
    // NaN and infinities cannot be rounded to an int, so they get a place beyond the clamped
    // range, far off the screen.
    if (!std::isfinite(v)) return 1 << 24;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e7f, 1.0e7f)));
  };
  int pen = pixel(x);
  const int top = pixel(y);
  int width = 0;
  // Unsigned, so that bytes from 0x80 up index the upper half of the 256 images instead of going
  // negative.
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
  // Loaded fonts hold their own pixels and need no file. The next file registered is numbered from
  // 1 again.
  registered_.clear();
}

int GraphicsText::FontHeight(int loaded_number) const {
  if (loaded_number < 1 || loaded_number > LoadedCount()) return 0;
  return loaded_[static_cast<std::size_t>(loaded_number - 1)].height;
}

}  // namespace morva
