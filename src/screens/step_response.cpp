/*
 * Draws the step response plot once and returns, leaving the keys to its caller. The order of
 * drawing matters, since later steps paint over earlier ones: plot area, grid, zero line and
 * scales come first, then the curves, and last the small boxes with their texts. The curves take
 * only the damping factor from the design record. The plot mode is set on the way, so that the
 * shared key loop can tell which plot is up.
 */
#include "screens/step_response.h"

#include <cstdint>

#include "design/analysis.h"
#include "design/program_title.h"
#include "plots/bode_drawing.h"
#include "plots/step_drawing.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kFrameColour = ega::kWhite;
// One bit in four is set, which makes the grid lines sparse dots that do not hide the curves.
constexpr std::uint16_t kGridStyle = 0x1111;
constexpr int kZeroLineColour = ega::kLightRed;

// Both vertical scales use the same rows and have their zero on row 15, but the right one counts
// double: row 12 reads .2 on the left and .4 on the right. A change to one scale's rows must be
// made to the other as well.
constexpr ScreenText kTexts[] = {
    {2, 14, {ink::kLightCyan, paper::kBlack}, kProgramTitle},
    {2, 52, {ink::kLightCyan, paper::kBlack}, "STEP RESPONSE"},
    {3, 8, {ink::kYellow, paper::kBlack}, ".8"},
    {6, 8, {ink::kYellow, paper::kBlack}, ".6"},
    {9, 8, {ink::kYellow, paper::kBlack}, ".4"},
    {12, 8, {ink::kYellow, paper::kBlack}, ".2"},
    {15, 7, {ink::kYellow, paper::kBlack}, "0.0"},
    {18, 7, {ink::kYellow, paper::kBlack}, "-.2"},
    {21, 7, {ink::kYellow, paper::kBlack}, "-.4"},
    {3, 73, {ink::kLightGreen, paper::kBlack}, "1.6"},
    {6, 73, {ink::kLightGreen, paper::kBlack}, "1.2"},
    {9, 73, {ink::kLightGreen, paper::kBlack}, " .8"},
    {12, 73, {ink::kLightGreen, paper::kBlack}, " .4"},
    {15, 73, {ink::kLightGreen, paper::kBlack}, "0.0"},
    {18, 73, {ink::kLightGreen, paper::kBlack}, "-.4"},
    {21, 73, {ink::kLightGreen, paper::kBlack}, "-.8"},
    {22, 11, {ink::kBrightWhite, paper::kBlack}, "0"},
    {22, 23, {ink::kBrightWhite, paper::kBlack}, "2"},
    {22, 35, {ink::kBrightWhite, paper::kBlack}, "4"},
    {22, 47, {ink::kBrightWhite, paper::kBlack}, "6"},
    {22, 59, {ink::kBrightWhite, paper::kBlack}, "8"},
    {22, 71, {ink::kBrightWhite, paper::kBlack}, "10"},
    {13,
     1,
     {ink::kWhite, paper::kBlack},
     "\xe9"
     "e(T)/"},
    {14,
     1,
     {ink::kWhite, paper::kBlack},
     "\x7f"
     "W/Wn"},
    {11, 2, {ink::kBrightWhite, paper::kBlack}, "Freq."},
    {11, 73, {ink::kBrightWhite, paper::kBlack}, "Phase"},
    {22,
     1,
     {ink::kLightMagenta, paper::kBlack},
     "\x18"
     "F1"},
    {23, 1, {ink::kWhite, paper::kBlack}, "SCRN DUMP"},
    {13,
     73,
     {ink::kWhite, paper::kBlack},
     "\xe9"
     "e(T)/\x7f\xe9"},
    {23, 32, {ink::kWhite, paper::kBlack}, "TL  (Time Constants)"},
};

constexpr ScreenText kPrompt[] = {
    {23, 12, {ink::kBrown, paper::kBlack}, "TAB Toggle Plots"},
    {23, 55, {ink::kBrown, paper::kBlack}, "<CR> FOR RESULTS"},
};

}  // namespace

void StepResponse(Program& program) {
  Video& video = program.video;
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  g.SetViewport(kStepLeft, kStepTop, kStepRight, kStepBottom,
                PlotColour(program.config.plot_background), kFrameColour);
  const int grid = PlotColour(program.config.grid_colour);
  // One line for each unit of the time axis: its labels go up by 2 every 12 columns, which at 8
  // pixels a column is 96 pixels, or two grid steps.
  for (int j = 1; j <= 9; ++j) {
    const int x = kStepLeft + 48 * j;
    g.Line(x, kStepTop, x, kStepBottom, grid, kGridStyle);
  }
  // Two steps of 21 pixels make 42, the height of three text rows of 14 pixels, so every second
  // line matches a step of the vertical scales.
  for (int j = 1; j <= 11; ++j) {
    const int y = kStepTop + 21 * j;
    g.Line(kStepLeft, y, kStepRight, y, grid, kGridStyle);
  }
  // Pixel 203 is the middle of text row 15 (196 to 209), where both scales read 0.0. Drawn after
  // the grid, so that the dots do not break it.
  g.Line(kStepLeft, 203, kStepRight, 203, kZeroLineColour);
  PrintTexts(video, kTexts);

  const DesignRecord& r = program.record;
  DrawStepCurves(g, r.DF);
  program.plot.plot_mode = PlotMode::StepResponse;

  // A black box behind text rows 6 and 7, which cover pixels 70 to 97. It follows the curves to
  // blank what runs beneath it, and comes before its two texts, which it would otherwise erase.
  g.SetViewport(360, 68, 540, 98, ega::kBlack, ega::kCyan);
  PrintAt(video, 6, 47, {ink::kBrightWhite, paper::kBlack}, DampingText(r.DF));
  // A detector type outside 1 to 6 computes no lock-in time: TL then holds
  // an earlier design's, which is not shown.
  const bool has_lockin_time = KnownDetector(r.detector_type);
  PrintAt(video, 7, 47, {ink::kBrightWhite, paper::kBlack},
          has_lockin_time ? LockinTimeText(r.TL) : NoLockinTimeText());
  // Boxes for the two key prompts on row 23, pixels 308 to 321. The left prompt starts at column
  // 12, pixel 88, four pixels inside its box. The prompts are kept out of kTexts because they have
  // to be printed after these boxes.
  g.SetViewport(84, 308, 224, 321, ega::kBlack, ega::kCyan);
  g.SetViewport(428, 308, 568, 321, ega::kBlack, ega::kCyan);
  PrintTexts(video, kPrompt);
}

}  // namespace morva
