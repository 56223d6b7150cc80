/*
 * Draws a warning window, waits for one of two keys and reports which it was. One table holds the
 * lines of all the warnings, and the code picks those that are shown. The answer travels through
 * the program's flags: it is noted there and then read back as the return value. The window ends
 * by restoring a saved page, so a save must come first, either by the caller or through the second
 * function.
 */
#include "screens/design_warning.h"

#include "design/warnings.h"
#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

// One text line of one warning; a warning has as many entries as it has lines.
struct WarningLine {
  int code;
  int row;
  int colour;
  const char* text;
};

// Every line on black, at column 29.
constexpr WarningLine kLines[] = {
    {kLowMarginWarning, 10, ega::kYellow, "Gain Margin LO < 20dB"},
    {kLowMarginWarning, 12, ega::kCyan, "Press F10 to adjust KO"},
    {kHighMarginWarning, 10, ega::kYellow, "Gain Margin HI < 20dB"},
    {kHighMarginWarning, 12, ega::kCyan, "Press F10 to adjust KA"},
    {kPullInWarning, 10, ega::kYellow, "  4*DF*WN*K < 2*WN^2  "},
    {kPullInWarning, 12, ega::kLightGreen, "    Specify New DF    "},
    {kPullInWarning, 13, ega::kLightGreen, "    in next window    "},
    {kPullInWarning, 14, ega::kLightGreen, "to recalculate values "},
};

}  // namespace

int DesignWarning(Program& program, int code) {
  Video& video = program.video;
  const Showing showing(program, "DesignWarning");
  // Enter is noted before the wait, so only F10 has to change the answer, and an answer left from
  // an earlier warning cannot be returned.
  NoteAnswer(program.flags, kAnswerEnter);
  // Centre row 12 and height 6 put the edges on rows 8 and 16, where the title and the legend are
  // written over them.
  FrameBox(video, {12, 40, 6, 34}, {ink::kBrightWhite, paper::kBlack}, paper::kBlack);
  PrintAt(video, 8, 29, {ink::kLightRed, paper::kBlack}, " ***** Warning ***** ");
  for (const WarningLine& line : kLines) {
    if (line.code == code)
      PrintAt(video, line.row, 29, {Ink{line.colour}, paper::kBlack}, line.text);
  }
  PrintAt(video, 16, 29, {ink::kLightCyan, paper::kBlack}, "  <CR>  to Continue  ");
  SetColor(video, {ink::kBlack, paper::kBlack});
  Locate(video, 1, 1);

  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k == key::kEnter) break;
    if (k == key::kF10) {
      NoteAnswer(program.flags, kAnswerF10);
      break;
    }
  }
  ClearScreen(video);
  RestoreScreen(program);
  return program.flags.last_answer;
}

int ShowDesignWarning(Program& program, int code) {
  SaveScreen(program);
  return DesignWarning(program, code);
}

}  // namespace morva
