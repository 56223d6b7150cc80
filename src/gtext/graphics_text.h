#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gtext/raster_font.h"
#include "platform/graphics_screen.h"

namespace morva {

// Text in Windows raster fonts on the graphics screen, as the title screen
// draws it. A font file (a New Executable with FNT font resources, such as
// "tmsrb.fon") is first registered: its fonts are numbered 1, 2, 3 ... in file
// order, following those of files registered before. A font set
// then loads chosen registered fonts, which are numbered 1, 2, 3 ... in turn;
// one loaded font is current and draws the text.
//
// No operation throws or reports a failure to the caller. A font file that is
// missing, unreadable or malformed registers nothing; with nothing loaded,
// `UseFont` and `DrawFontText` do nothing. The last failure is kept in
// `LastError` for diagnosis only.
class GraphicsText {
 public:
  // The facility's own failure codes.
  enum class Error {
    kNone = 0,
    kBadCapacity,   // a capacity of 0 or below
    kFileNotFound,  // the font file cannot be opened or read
    kBadFontFile,   // not a New Executable with readable raster fonts
    kTooManyFonts,  // a capacity was reached; the rest was left out
    kBadFontSet,    // a part of a font set names no registered font
    kNoFontLoaded,  // a font was chosen or drawn with while none is loaded
  };

  // Room for 6 registered and 6 loaded fonts until `SetFontCapacity` says
  // otherwise.
  GraphicsText();
  ~GraphicsText();
  GraphicsText(const GraphicsText&) = delete;
  GraphicsText& operator=(const GraphicsText&) = delete;

  // Sets how many fonts may be registered and loaded at most, dropping every
  // registration and loaded font. A value of 0 or below is refused and
  // changes nothing.
  void SetFontCapacity(int most_registered, int most_loaded);

  // Registers the fonts of a font file, opened by the name as given, as far
  // as the capacity allows. Returns how many fonts this call registered; a
  // missing, unreadable or malformed file registers none.
  int RegisterFontFile(const std::string& file_name);

  // Loads fonts by a font set such as "n1 / n2 / n3 /n4 / n5 / n6": parts
  // separated by "/", each the letter n and a registered font number, blanks
  // and letter case not mattering. The fonts loaded before are replaced; the
  // named ones become loaded fonts 1, 2, ... in order (a part that names no
  // registered font is left out) and loaded font 1 becomes current. Returns
  // how many fonts are loaded.
  int LoadFontSet(std::string_view font_set);

  // Makes loaded font n current; with c fonts loaded, a number above c
  // selects ((n - 1) mod c) + 1 and a number of 0 or below selects 1.
  void UseFont(int loaded_number);

  // The colour of the text drawn from now on; a negative value counts as its
  // absolute value, and colours wrap round the 16 of the palette.
  void SetTextInk(int colour);

  // Draws text in the current font with (x, y) the upper-left corner of the
  // first character cell, characters following left to right. Only the set
  // pixels of each glyph are painted, in the ink colour, through
  // GraphicsScreen::SetPixel, so the viewport clips them. Characters are
  // Windows-1252 bytes; one the font lacks is drawn as its default character.
  // Returns the width of the text in pixels, 0 when no font is loaded.
  int DrawFontText(GraphicsScreen& screen, float x, float y, std::string_view text);

  // Drops the registrations and closes the font files; loaded fonts stay
  // usable.
  void ForgetFontFiles();

  int RegisteredCount() const { return static_cast<int>(registered_.size()); }
  int LoadedCount() const { return static_cast<int>(loaded_.size()); }
  // The current loaded font (1-based), 0 when none is loaded.
  int CurrentFont() const { return loaded_.empty() ? 0 : static_cast<int>(current_) + 1; }
  int TextInk() const { return ink_; }
  // The pixel height of a loaded font's cell (1-based), 0 if there is none.
  int FontHeight(int loaded_number) const;
  Error LastError() const { return error_; }

 private:
  // A registered font: its file, shared by the fonts of the file, and its
  // place among the file's fonts.
  struct Registration {
    std::shared_ptr<const FontFile> file;
    int index = 0;
  };

  std::vector<Registration> registered_;
  std::vector<RasterFont> loaded_;
  int most_registered_ = 6;
  int most_loaded_ = 6;
  std::size_t current_ = 0;
  int ink_ = ega::kBrightWhite;
  Error error_ = Error::kNone;
};

}  // namespace morva
