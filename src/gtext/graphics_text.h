#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // A registered font: the bytes of its file, shared by the fonts of the
  // file, and its place among the file's fonts.
  struct Registration {
    std::shared_ptr<const std::vector<std::uint8_t>> file;
    long face_index = 0;
  };
  // One character of a loaded font: its advance and its pixels, row by row
  // from the top of the cell, one byte per pixel.
  struct CharImage {
    int advance = 0;
    int left = 0;  // offset of the first column from the pen position
    int top = 0;   // offset of the first row from the top of the cell
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> pixels;
  };
  struct LoadedFont {
    int height = 0;
    std::array<CharImage, 256> chars;
  };

  bool LoadRegistered(std::size_t index, LoadedFont& font);

  struct Library;  // the font rendering library, opened once per facility
  std::unique_ptr<Library> library_;
  std::vector<Registration> registered_;
  std::vector<LoadedFont> loaded_;
  int most_registered_ = 6;
  int most_loaded_ = 6;
  std::size_t current_ = 0;
  int ink_ = 15;
  Error error_ = Error::kNone;
};

// Where to open a font file: the name itself if it exists in the current
// directory, else the copy beside the running program (a build folder), else
// the copy installed in ../share/morva/ beside the program's bin/ folder
// (wherever the prefix was moved), else the name as given (which then fails
// to open as missing).
std::string FindFontFile(const std::string& name);

}  // namespace morva
