// The title font built into the program, for an edition that reads no font
// files (the web page): "tmsrb.fon" opens as the fonts drawn at build time
// from the built font file, whatever folder the name is in; any other name
// is missing.

#include <filesystem>

#include "gtext/raster_font.h"

namespace morva {

namespace {

constexpr const char* kTitleFontName = "tmsrb.fon";

class BuiltInFontFile final : public FontFile {
 public:
  explicit BuiltInFontFile(std::vector<RasterFont> fonts) : fonts_(std::move(fonts)) {}
  int FontCount() const override { return static_cast<int>(fonts_.size()); }
  bool Draw(int index, RasterFont& font) const override {
    if (index < 0 || index >= FontCount()) return false;
    font = fonts_[static_cast<std::size_t>(index)];
    return true;
  }

 private:
  std::vector<RasterFont> fonts_;
};

}  // namespace

std::shared_ptr<const FontFile> OpenFontFile(const std::string& name, FontFileProblem& problem) {
  if (std::filesystem::path(name).filename() != kTitleFontName) {
    problem = FontFileProblem::kNotFound;
    return nullptr;
  }
  // Unpacked once: the title screen opens the font at every visit.
  static const std::shared_ptr<const FontFile> title = []() -> std::shared_ptr<const FontFile> {
    auto fonts = UnpackRasterFonts(BuiltInTitleFontBytes());
    if (!fonts || fonts->empty()) return nullptr;
    return std::make_shared<BuiltInFontFile>(std::move(*fonts));
  }();
  problem = title ? FontFileProblem::kNone : FontFileProblem::kNotAFontFile;
  return title;
}

std::string FindFontFile(const std::string& name) {
  return name;
}

}  // namespace morva
