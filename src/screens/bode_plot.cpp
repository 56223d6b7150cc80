/*
 * Draws the Bode plot page and runs the key loop that it shares with the step response. The three
 * public screen functions differ in what they draw first and then hand over to PlotKeys. The
 * scales and the plot mode live in program.plot: a key changes them there, and DrawBodePlot
 * rebuilds the page from them, analysis included. Within a drawing the frame comes first, the
 * sweep paints over it, and labels and prompts follow. A pull-in warning cuts this short, and the
 * caller must then leave for the change-values screen.
 */
#include "screens/bode_plot.h"

#include <cstdint>
#include <string>

#include "design/program_title.h"
#include "program/showing.h"
#include "screens/acquisition_screen.h"
#include "screens/design_warning.h"
#include "screens/print_job.h"
#include "screens/screen_kit.h"
#include "screens/step_response.h"

namespace morva {

namespace {

constexpr int kFrameColour = ega::kWhite;
// One bit in four is set, so the grid lines come out dotted.
constexpr std::uint16_t kGridStyle = 0x1111;
constexpr int kScaleColumn = 72;
constexpr int kLabelRow = 22;

// The phase labels in text rows 3, 6, 9 and 12 share their rows with the first four magnitude
// labels at the right. "\x18" stands apart from "F1" because F is a hex digit and would join the
// escape.
constexpr ScreenText kTexts[] = {
    {2, 14, {ink::kLightCyan, paper::kBlack}, kProgramTitle},
    {2, 50, {ink::kLightCyan, paper::kBlack}, "BODE PLOT UTILITY"},
    {10, 75, {ink::kLightRed, paper::kBlack}, "AV ]["},
    {11, 75, {ink::kLightBlue, paper::kBlack}, "AV []"},
    {13, 75, {ink::kLightGreen, paper::kBlack}, "ERROR"},
    {14, 75, {ink::kBrightWhite, paper::kBlack}, "FILTER"},
    {22,
     1,
     {ink::kLightMagenta, paper::kBlack},
     "\x18"
     "F1"},
    {23, 1, {ink::kWhite, paper::kBlack}, "SCRN DUMP"},
    {16, 1, {ink::kWhite, paper::kBlack}, " Y SCALE "},
    {17, 4, {ink::kBrightWhite, paper::kBlack}, "\x18\x19"},
    {19, 1, {ink::kWhite, paper::kBlack}, " X SCALE"},
    {20, 4, {ink::kBrightWhite, paper::kBlack}, "\x1b \x1a"},
    {3, 1, {ink::kYellow, paper::kBlack}, "Phase"},
    {4, 1, {ink::kYellow, paper::kBlack}, "Margin"},
    {8, 1, {ink::kWhite, paper::kBlack}, "Markers"},
    {9, 3, {ink::kYellow, paper::kBlack}, "f1"},
    {10, 3, {ink::kLightGreen, paper::kBlack}, "f2"},
    {11, 3, {ink::kLightMagenta, paper::kBlack}, "fn"},
    {12, 3, {ink::kLightRed, paper::kBlack}, "fx"},
    {13, 3, {ink::kLightCyan, paper::kBlack}, "fr"},
    {3, 7, {ink::kBrightWhite, paper::kBlack}, "+90"},
    {6, 7, {ink::kBrightWhite, paper::kBlack}, "+60"},
    {9, 7, {ink::kBrightWhite, paper::kBlack}, "+30"},
    {12, 7, {ink::kBrightWhite, paper::kBlack}, "  0"},
};

constexpr ScreenText kPrompt[] = {
    {23, 12, {ink::kBrown, paper::kBlack}, "TAB Toggle Plots"},
    {23, 33, {ink::kBrown, paper::kBlack}, "Page"},
    {23, 38, {ink::kBrightWhite, paper::kBlack}, "\x18\x19"},
    {23, 41, {ink::kBrown, paper::kBlack}, "Mag Shift"},
    {23, 55, {ink::kBrown, paper::kBlack}, "<CR> FOR RESULTS"},
};

// The page before the analysis: the plot window in its colours, the grid,
// the banner and the captions, and the magnitude scale.
void DrawFrame(Program& program) {
  Video& video = program.video;
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  const PlotSettings& plot = program.plot;
  g.SetViewport(kBodeLeft, kBodeTop, kBodeRight, kBodeBottom,
                PlotColour(program.config.plot_background), kFrameColour);
  const int grid = PlotColour(program.config.grid_colour);
  // Vertical lines are 120 pixels apart, the 15 text columns between decade labels. Horizontal
  // ones are 42 apart, three text rows, so each meets the middle of a magnitude label: 77 lies in
  // the middle of row 6.
  for (int x : {200, 320, 440}) g.Line(x, kBodeTop, x, kBodeBottom, grid, kGridStyle);
  for (int y : {77, 119, 161, 203, 245}) g.Line(kBodeLeft, y, kBodeRight, y, grid, kGridStyle);
  PrintTexts(video, kTexts);
  for (int line = 0; line < 7; ++line) {
    PrintAt(video, 3 + 3 * line, kScaleColumn, {ink::kBrightWhite, paper::kBlack},
            MagnitudeLabel(line, plot.vertical_offset, plot.magnitude_range));
  }
}

// The page after the figures: the decade labels under the plot, the plot
// mode back to the Bode plot, and the prompt line over its three boxes.
void DrawLabelsAndPrompt(Program& program) {
  Video& video = program.video;
  GraphicsScreen& g = video.Graphics();
  for (int line = 1; line <= 5; ++line) {
    PrintAt(video, kLabelRow, 7 + 15 * (line - 1), {ink::kLightCyan, paper::kBlack},
            DecadeLabel(line - 4 + program.plot.decade_exponent));
  }
  // Reached only by a drawing that ran to its end. PlotKeys reads the mode, so this is also what
  // completes the return from the step response by TAB.
  program.plot.plot_mode = PlotMode::Bode;
  // The boxes are filled as they are set, so the prompt text has to be printed after them.
  g.SetViewport(80, 308, 220, 321, ega::kBlack, ega::kCyan);
  g.SetViewport(244, 308, 400, 321, ega::kBlack, ega::kCyan);
  g.SetViewport(424, 308, 564, 321, ega::kBlack, ega::kCyan);
  PrintTexts(video, kPrompt);
}

// A drawing that ends in the pull-in warning leaves in text mode.
Screen AfterPullInWarning(Program& program) {
  program.video.SetTextMode();
  return Screen::ChangeValues;
}

}  // namespace

DrawingOutcome DrawBodePlot(Program& program, const SweepSample& also) {
  DrawFrame(program);
  // The drawing starts with the analysis of the components.
  program.analysed_since_entry = true;
  // The first callback may put a warning over the half-drawn page; the second paints each sample
  // with the present scales.
  const DrawingOutcome outcome = RunBodeDrawing(
      program.record, program.flags, program.plot.decade_exponent,
      program.config.closed_loop_scaling,
      [&program](int code) { return ShowDesignWarning(program, code); },
      // Two references, which the sample function holds without an
      // allocation of its own.
      [&program, &also](int sample, const FrequencyResponse& response, const Markers& markers) {
        const PlotSettings& plot = program.plot;
        DrawBodeSample(program.video.Graphics(), sample, response, markers, plot.vertical_offset,
                       plot.magnitude_range);
        // Callers may leave `also` out; it is then empty and must not be called.
        if (also) also(sample, response, markers);
      });
  // Labels, prompts and the change of plot mode are skipped here, so the page is not fit for the
  // key loop.
  if (outcome == DrawingOutcome::PullInWarning) return outcome;
  DrawLabelsAndPrompt(program);
  return outcome;
}

DrawingOutcome EnterBodePlot(Program& program, const SweepSample& also) {
  Video& video = program.video;
  video.SetTextMode();
  video.Text().SetColor({ink::kBlack, paper::kBlack});
  video.Text().Clear();
  // The exponent follows BW on this road only. The redraws in the key loop call DrawBodePlot
  // directly, so a decade chosen with Left or Right is kept.
  program.plot.decade_exponent = DecadeExponentOf(program.record.BW);
  return DrawBodePlot(program, also);
}

namespace {

// The key loop of the plot screens, over the Bode plot or the step
// response as drawn. While the step response shows, the title names the
// acquisition screen's key.
Screen PlotKeys(Program& program) {
  PlotSettings& plot = program.plot;
  // The destructor clears the title hint on each way out of the loop, an exception included, so it
  // cannot linger on another screen.
  struct HintOff {
    Backend& backend;
    ~HintOff() { backend.ShowKeyHint(""); }
  } hint_off{*program.backend};
  for (;;) {
    // Renewed on each pass, because TAB or a redraw may have changed the plot mode since the last
    // key.
    program.backend->ShowKeyHint(plot.plot_mode == PlotMode::StepResponse ? kAcquisitionHint : "");
    TellShowing(program, plot.plot_mode == PlotMode::Bode ? "BodePlot" : "StepResponse");
    const KeyCode k = ReadKey(program);
    bool redraw = false;
    // The guards test the value before the step: a range of 60 may still drop to 30, and 270 may
    // still rise to 300. A key at its limit does nothing and causes no redraw.
    if (k == key::kUp && plot.magnitude_range >= 60) {
      plot.magnitude_range -= 30;
      redraw = true;
    } else if (k == key::kDown && plot.magnitude_range <= 270) {
      plot.magnitude_range += 30;
      redraw = true;
    } else if (k == key::kPgDn && plot.vertical_offset >= 40) {
      plot.vertical_offset -= 126;
      redraw = true;
    } else if (k == key::kPgUp && plot.vertical_offset <= 161) {
      plot.vertical_offset += 126;
      redraw = true;
    } else if (k == key::kTab) {
      if (plot.plot_mode == PlotMode::Bode) {
        // The step response is drawn on the spot, so redraw stays false; the way back goes through
        // the full Bode drawing below.
        StepResponse(program);
      } else {
        redraw = true;
      }
    } else if (k == key::kLeft && plot.decade_exponent > -1) {
      --plot.decade_exponent;
      redraw = true;
    } else if (k == key::kRight && plot.decade_exponent < 9) {
      ++plot.decade_exponent;
      redraw = true;
    } else if (k == key::kShiftF1) {
      PrintScreenDump(program);
      Beep(program);
    } else if (k == key::kEnter) {
      return Screen::Results;
    } else if ((k == 'A' || k == 'a') && plot.plot_mode == PlotMode::StepResponse) {
      return Screen::Acquisition;
    }
    // DrawBodePlot is called only when a key asked for it. It always draws the Bode plot, so a
    // scale key pressed over the step response also switches back to the Bode plot.
    if (redraw && DrawBodePlot(program) == DrawingOutcome::PullInWarning) {
      return AfterPullInWarning(program);
    }
  }
}

}  // namespace

Screen BodePlot(Program& program) {
  if (EnterBodePlot(program) == DrawingOutcome::PullInWarning) return AfterPullInWarning(program);
  return PlotKeys(program);
}

Screen PlotAsItWas(Program& program) {
  // The mode decides which picture returns. Only the Bode branch repeats the analysis and has an
  // outcome to check before the key loop.
  if (program.plot.plot_mode == PlotMode::StepResponse) {
    StepResponse(program);
  } else if (DrawBodePlot(program) == DrawingOutcome::PullInWarning) {
    return AfterPullInWarning(program);
  }
  return PlotKeys(program);
}

Screen StepResponsePlot(Program& program) {
  StepResponse(program);
  return PlotKeys(program);
}

}  // namespace morva
