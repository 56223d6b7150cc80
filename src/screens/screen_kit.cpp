/*
 * Gives the screens one set of drawing and key calls that work in text and in graphics mode. Each
 * drawing helper asks the video mode when it is called and passes the work to the page of that
 * mode; the frame is one template for both. Drawing becomes visible when a key is read, since
 * ReadKey presents the page before it polls. The two line readers are the exception to the mode
 * rule and use the text page directly.
 */
#include "screens/screen_kit.h"

namespace morva {

// Presenting comes first, so that what was drawn since the last call is on the screen before a key
// is looked for.
KeyCode ReadKey(Program& program) {
  program.backend->Present(program.video);
  return program.backend->PollKey();
}

KeyCode WaitKey(Program& program) {
  for (;;) {
    if (const KeyCode k = ReadKey(program); k != key::kNone) return k;
  }
}

void Beep(Program& program) {
  program.backend->Bell();
}

namespace {

// The box on either page: both draw single cells in a colour pair.
template <class Page>
void DrawFrameBox(Page& screen, const Box& box, ColourPair frame, Paper interior) {
  // The interior is blank: its paper as ink on itself.
  const ColourPair blank{Ink{interior.colour}, interior};
  const int row = box.row;
  const int column = box.column;
  // An even size lies evenly around the centre cell. Height 11 and width 21 around row 12, column
  // 40 become 10 and 20: the frame is on rows 6 and 18 and columns 28 and 52, and the interior
  // covers columns 30 to 50.
  const int h = box.height - box.height % 2;
  const int w = box.width - box.width % 2;
  const int top = row - h / 2 - 1;
  const int bottom = row + h / 2 + 1;
  const int left = column - w / 2 - 2;
  const int right = column + w / 2 + 2;

  screen.SetColor(frame);
  screen.PutChar(top, left, 201);
  screen.PutChar(top, right, 187);
  screen.PutChar(bottom, left, 200);
  screen.PutChar(bottom, right, 188);
  // The line fills the cells between the corners: w + 1 of the interior and one margin on each
  // side. For w = 20 that is 23 cells, columns 29 to 51.
  for (int i = 0; i < w + 3; ++i) {
    screen.PutChar(top, left + 1 + i, 205);
    screen.PutChar(bottom, left + 1 + i, 205);
  }
  for (int r = row - h / 2; r <= row + h / 2; ++r) {
    screen.SetColor(frame);
    screen.PutChar(r, left, 186);
    screen.PutChar(r, right, 186);
    screen.SetColor({Ink{interior.colour}, frame.paper});
    screen.PutChar(r, left + 1, ' ');
    screen.PutChar(r, right - 1, ' ');
    screen.SetColor(blank);
    for (int c = column - w / 2; c <= column + w / 2; ++c) screen.PutChar(r, c, ' ');
  }
  // Ink and paper are now the same, so text written into the box needs a colour of its own to be
  // seen.
  screen.SetColor(blank);
}

}  // namespace

void FrameBox(TextScreen& screen, const Box& box, ColourPair frame, Paper interior) {
  DrawFrameBox(screen, box, frame, interior);
}

void FrameBox(Video& video, const Box& box, ColourPair frame, Paper interior) {
  if (video.InGraphicsMode()) {
    DrawFrameBox(video.Graphics(), box, frame, interior);
  } else {
    DrawFrameBox(video.Text(), box, frame, interior);
  }
}

void SetColor(Video& video, ColourPair colours) {
  if (video.InGraphicsMode()) {
    video.Graphics().SetColor(colours);
  } else {
    video.Text().SetColor(colours);
  }
}

void PrintAt(Video& video, int row, int column, ColourPair colours, std::string_view text) {
  if (video.InGraphicsMode()) {
    GraphicsScreen& g = video.Graphics();
    g.SetColor(colours);
    g.Locate(row, column);
    g.Print(text);
  } else {
    TextScreen& t = video.Text();
    t.SetColor(colours);
    t.Locate(row, column);
    t.Print(text);
  }
}

void PrintTexts(Video& video, std::span<const ScreenText> texts) {
  for (const ScreenText& t : texts) PrintAt(video, t.row, t.column, t.colours, t.text);
}

void Locate(Video& video, int row, int column) {
  if (video.InGraphicsMode()) {
    video.Graphics().Locate(row, column);
  } else {
    video.Text().Locate(row, column);
  }
}

void ClearScreen(Video& video) {
  if (video.InGraphicsMode()) {
    // A clear over a plot keeps its clipping window, so that the drawing
    // that a window interrupted goes on inside its rectangle.
    GraphicsScreen& g = video.Graphics();
    // Read before the clear and set again after it; the order matters because the rectangle has to
    // be the one in force beforehand.
    const Viewport view = g.CurrentViewport();
    g.Clear();
    g.SetViewport(view.x1, view.y1, view.x2, view.y2);
  } else {
    video.Text().Clear();
  }
}

// The mode is tested here and again in RestoreScreen, so a pair of calls must run in the same
// mode, or the restore would turn to the other page's copy.
void SaveScreen(Program& program) {
  if (program.video.InGraphicsMode()) {
    program.video.Graphics().SavePage();
  } else {
    program.video.Text().SaveScreen();
  }
}

void RestoreScreen(Program& program) {
  if (program.video.InGraphicsMode()) {
    program.video.Graphics().RestorePage();
  } else {
    program.video.Text().RestoreScreen();
  }
}

std::string LineInput(Program& program, std::size_t max_length) {
  TextScreen& screen = program.video.Text();
  // The starting cell is kept, and each later position is worked out from it and the length of the
  // text.
  const int row = screen.Row();
  const int column = screen.Column();
  std::string text;
  screen.ShowCursor(true);
  for (;;) {
    const KeyCode k = WaitKey(program);
    if (k == key::kEnter) break;
    if (k == key::kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      // The length is already one less, so it points at the removed character: with abc typed from
      // column 10, two characters remain and column 12 is blanked.
      screen.PutChar(row, column + static_cast<int>(text.size()), ' ');
    } else if (k >= 32 && k <= 255 && text.size() < max_length) {
      text += static_cast<char>(k);
      screen.PutChar(row, column + static_cast<int>(text.size()) - 1, static_cast<std::uint8_t>(k));
    } else {
      continue;
    }
    screen.Locate(row, column + static_cast<int>(text.size()));
  }
  screen.ShowCursor(false);
  // The line break is made from the starting cell, wherever the typing ended.
  screen.Locate(row, column);
  screen.NewLine();
  return text;
}

void HiddenLineInput(Program& program) {
  TextScreen& screen = program.video.Text();
  screen.ShowCursor(true);
  // Keys other than Enter are dropped here, so the loop can end only on Enter or by an exception.
  while (WaitKey(program) != key::kEnter) {
  }
  screen.ShowCursor(false);
}

}  // namespace morva
