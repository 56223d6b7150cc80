#include "app/title_screen.h"

#include "files/config_files.h"
#include "gtext/graphics_text.h"
#include "screens/screen_kit.h"

#include <string>
#include <string_view>

namespace morva {

void StartUp(Program& program) {
  program.video.SetTextMode();
  program.design_extension = ".MRV";
  program.directory_mask = "*.MRV";
  // The constants and defaults come before the configuration files, so that
  // a missing or short file can never leave them unset.
  program.flags.warning_answer = 0;
  program.flags.loaded_from_file = 0;
  program.plot.magnitude_range = 120;
  program.plot.vertical_offset = 161;
  program.plot.plot_mode = 0;
  program.field.esc = EscMode::EscToMainMenu;
  ReadDisplayConfig(program.dump);
  ReadProgramConfig(program.config);
}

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
    {"Select a Menu Item", 8, 10, 230, 200},  {"F1", 8, 15, 220, 220},
    {"New Design", -1, 0, 260, 220},          {"F2", 8, 15, 220, 240},
    {"Old Design", -1, 0, 260, 240},          {"F3", 8, 15, 220, 260},
    {"Circuit Description", -1, 0, 260, 260}, {"Esc to Quit", -1, 4, 260, 280},
};

void DrawLabel(GraphicsText& text, GraphicsScreen& g, int colour, float x, float y,
               const char* label) {
  text.SetTextInk(colour);
  text.DrawFontText(g, x, y, label);
}

}  // namespace

void DrawTitle(Program& program) {
  program.video.SetGraphicsMode();
  GraphicsScreen& g = program.video.Graphics();
  g.SetViewport(5, 5, 635, 320, 1, 15);
  g.SetViewport(97, 32, 539, 167, 0, 0);
  g.SetViewport(90, 25, 530, 160, 6, 15);

  GraphicsText text;
  text.SetFontCapacity(6, 6);
  text.RegisterFontFile(FindFontFile("tmsrb.fon"));
  text.LoadFontSet("n1 / n2 / n3 /n4 / n5 / n6");
  text.UseFont(6);
  DrawLabel(text, g, 0, 188, 111, "MORVA Version 2.00");
  DrawLabel(text, g, 14, 187, 110, "MORVA Version 2.00");

  g.SetViewport(167, 197, 477, 307, 0, 0);
  g.SetViewport(160, 190, 470, 300, 3, 15);
  text.UseFont(4);
  for (const MenuLabel& label : kMenuLabels) {
    if (label.shadow >= 0) {
      DrawLabel(text, g, label.shadow, label.x + 1, label.y + 1, label.text);
    }
    DrawLabel(text, g, label.colour, label.x, label.y, label.text);
  }
  text.ForgetFontFiles();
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
      case key::kF3: {
        program.video.SetTextMode();
        TextScreen& t = program.video.Text();
        t.SetColor(14, 0);
        t.Locate(12, 22);
        t.Print("*** LOADING CIRCUIT DESCRIPTION ***");
        return Screen::CircuitDescription;
      }
      case key::kEsc:
        return Screen::Quit;
      default:
        break;
    }
  }
}

namespace {

struct MenuText {
  int row;
  int column;
  int fg;
  int bg;
  const char* text;
};

void DrawMenu(Program& program, const MenuText* texts, int count) {
  TextScreen& t = program.video.Text();
  t.SetColor(1, 1);
  t.Clear();
  FrameBox(t, 12, 40, 6, 40, 0, 15, 11);
  for (int i = 0; i < count; ++i) {
    t.SetColor(texts[i].fg, texts[i].bg);
    t.Locate(texts[i].row, texts[i].column);
    t.Print(texts[i].text);
  }
}

}  // namespace

Screen LoopTypeMenu(Program& program) {
  static constexpr MenuText kTexts[] = {
      {8, 29, 14, 0, " Enter 2nd Order Type "}, {11, 32, 15, 11, "1"},
      {11, 34, 0, 11, "Type II Active"},        {13, 32, 15, 11, "2"},
      {13, 34, 0, 11, "Type  I Passive"},       {16, 32, 14, 0, " ESC  Main Menu "},
  };
  DrawMenu(program, kTexts, static_cast<int>(std::size(kTexts)));
  for (;;) {
    switch (UpperKey(ReadKey(program))) {
      case '1':
        program.record.loop_type = kActiveLoop;
        return Screen::NewDesignEntry;
      case '2':
        program.record.loop_type = kPassiveLoop;
        return Screen::NewDesignEntry;
      case key::kEsc:
        return Screen::Title;
      default:
        break;
    }
  }
}

Screen SelectionMethodMenu(Program& program) {
  static constexpr MenuText kTexts[] = {
      {8, 31, 10, 0, " Selection Method "},    {11, 30, 15, 11, " M"},
      {11, 32, 0, 11, "anual Entry of Data "}, {13, 30, 15, 11, " S"},
      {13, 32, 0, 11, "elect PreviouS File "}, {16, 33, 14, 0, " ESC "},
      {16, 38, 10, 0, "Main Menu "},
  };
  DrawMenu(program, kTexts, static_cast<int>(std::size(kTexts)));
  for (;;) {
    switch (UpperKey(ReadKey(program))) {
      case 'M':
        program.video.Text().Clear();
        return Screen::OldDesignEntry;
      case 'S':
        program.video.Text().Clear();
        return Screen::LoadDesignFile;
      case key::kEsc:
        return Screen::Restart;
      default:
        break;
    }
  }
}

void QuitProgram(Program& program) {
  program.video.Text().SetColor(7, 0);
  program.video.SetTextMode();
  program.backend->Present(program.video);
}

}  // namespace morva
