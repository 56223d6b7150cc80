/*
 * Paints the title picture with its main menu and turns one key press into the next screen. The
 * picture is built back to front, since later boxes and labels cover earlier ones, and its fonts
 * are loaded on first use and then kept in the program. The key loop leaves graphics mode before
 * handing over to a text screen.
 */
#include "app/title_screen.h"

#include "design/program_title.h"
#include "files/config_files.h"
#include "gtext/graphics_text.h"
#include "screens/screen_kit.h"

#include <memory>
#include <string>
#include <string_view>

namespace morva {

namespace {

struct MenuLabel {
  const char* text;
  int shadow;  // -1: no shadow
  int colour;
  float x;
  float y;
};

// Each label is drawn first in its shadow colour one pixel right and down,
// then in its own colour.
constexpr MenuLabel kMenuLabels[] = {
    {"Select a Menu Item", ega::kDarkGrey, ega::kLightGreen, 230, 200},
    {"F1", ega::kDarkGrey, ega::kBrightWhite, 220, 220},
    {"New Design", -1, ega::kBlack, 260, 220},
    {"F2", ega::kDarkGrey, ega::kBrightWhite, 220, 240},
    {"Old Design", -1, ega::kBlack, 260, 240},
    {"F3", ega::kDarkGrey, ega::kBrightWhite, 220, 260},
    {"Circuit Description", -1, ega::kBlack, 260, 260},
    {"Esc to Quit", -1, ega::kRed, 260, 280},
};

void DrawLabel(GraphicsText& text, GraphicsScreen& g, int colour, float x, float y,
               const char* label) {
  text.SetTextInk(colour);
  text.DrawFontText(g, x, y, label);
}

// The title's six fonts, read and rasterised once a run.
GraphicsText& TitleFonts(Program& program) {
  // The fonts go into the program only once they are fully loaded, so a load that throws leaves
  // title_fonts empty and the next call starts afresh.
  if (!program.title_fonts) {
    auto fonts = std::make_unique<GraphicsText>();
    fonts->SetFontCapacity(6, 6);
    fonts->RegisterFontFile(FindFontFile("tmsrb.fon"));
    fonts->LoadFontSet("n1 / n2 / n3 /n4 / n5 / n6");
    fonts->ForgetFontFiles();
    program.title_fonts = std::move(fonts);
  }
  return *program.title_fonts;
}

}  // namespace

void DrawTitle(Program& program) {
  program.video.SetGraphicsMode();
  GraphicsScreen& g = program.video.Graphics();
  g.SetViewport(5, 5, 635, 320, ega::kBlue, ega::kBrightWhite);
  // This black box is the shadow of the brown one drawn next, 7 pixels right and down of it (97
  // against 90, 32 against 25), so it has to come first.
  g.SetViewport(97, 32, 539, 167, ega::kBlack, ega::kBlack);
  g.SetViewport(90, 25, 530, 160, ega::kBrown, ega::kBrightWhite);

  GraphicsText& text = TitleFonts(program);
  text.UseFont(6);
  DrawLabel(text, g, ega::kBlack, 188, 111, kProgramTitle);
  DrawLabel(text, g, ega::kYellow, 187, 110, kProgramTitle);

  g.SetViewport(167, 197, 477, 307, ega::kBlack, ega::kBlack);
  g.SetViewport(160, 190, 470, 300, ega::kCyan, ega::kBrightWhite);
  text.UseFont(4);
  for (const MenuLabel& label : kMenuLabels) {
    // A label whose shadow is -1 is drawn once, in its own colour. "F1" is drawn twice, at 221,
    // 221 in dark grey and then at 220, 220 in bright white.
    if (label.shadow >= 0) {
      DrawLabel(text, g, label.shadow, label.x + 1, label.y + 1, label.text);
    }
    DrawLabel(text, g, label.colour, label.x, label.y, label.text);
  }
}

Screen TitleScreen(Program& program) {
  DrawTitle(program);
  for (;;) {
    switch (ReadKey(program)) {
      case key::kF1:
        program.video.SetTextMode();
        return Screen::LoopTypeMenu;
      case key::kF2:
        program.video.SetTextMode();
        return Screen::SelectionMethodMenu;
      // The notice is printed after the switch to text mode and stays up while the next screen
      // gets ready.
      case key::kF3: {
        program.video.SetTextMode();
        TextScreen& t = program.video.Text();
        t.SetColor({ink::kYellow, paper::kBlack});
        t.Locate(12, 22);
        t.Print("*** LOADING CIRCUIT DESCRIPTION ***");
        return Screen::CircuitDescription;
      }
      // Esc leaves the mode as it is, because QuitProgram sets text mode itself.
      case key::kEsc:
        return Screen::Quit;
      default:
        break;
    }
  }
}

}  // namespace morva
