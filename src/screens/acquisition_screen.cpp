/*
 * Simulates how the loop of the current design acquires lock and draws its frequency and phase
 * error against time, with keys that change the run and repeat it. AcquisitionScreen keeps
 * settings, result and limits in one AcquisitionView. A key that alters the run works on a copy of
 * the settings and passes it to a local rerun step, which picks the length, simulates within a
 * step budget and stores both parts only on success. DrawAcquisition then rebuilds the whole page
 * from that view, background first and boxes last, because later parts paint over earlier ones.
 */
#include "screens/acquisition_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "design/constants.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "design/program_title.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"
#include "plots/step_drawing.h"
#include "program/showing.h"
#include "screens/print_job.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

constexpr int kZeroLineColour = 12;
// The two curve colours match the inks of their scales, yellow at the left and light green at the
// right; change a curve and its labels together.
constexpr int kFrequencyColour = ega::kYellow;
constexpr int kPhaseColour = ega::kLightGreen;
// The zero line in the middle of the plot; six divisions of 21 pixels above
// and below it.
constexpr int kZeroRow = 161;
// The plot's full scale thus runs from row 35 (161 - 126) to row 287 (161 + 126).
constexpr int kHalfHeight = 126;
// The frequency error over the offset at the top of the plot.
constexpr double kFrequencyTop = 1.2;

// The frequency labels stand three text rows, or 42 pixels, apart, which is 0.4 / 1.2 * 126. So
// ".8" in text row 6 is centred on pixel row 77, where Row puts 0.8. "\xe9" and "\x18" are
// separate literals because the "e" or "F" after them would otherwise be read as further hex
// digits of the escape.
constexpr ScreenText kTexts[] = {
    {2, 14, {ink::kLightCyan, paper::kBlack}, kProgramTitle},
    {2, 52, {ink::kLightCyan, paper::kBlack}, "ACQUISITION"},
    {3, 7, {ink::kYellow, paper::kBlack}, "1.2"},
    {6, 8, {ink::kYellow, paper::kBlack}, ".8"},
    {9, 8, {ink::kYellow, paper::kBlack}, ".4"},
    {12, 7, {ink::kYellow, paper::kBlack}, "0.0"},
    {15, 7, {ink::kYellow, paper::kBlack}, "-.4"},
    {18, 7, {ink::kYellow, paper::kBlack}, "-.8"},
    {21, 6, {ink::kYellow, paper::kBlack}, "-1.2"},
    {10, 1, {ink::kBrightWhite, paper::kBlack}, "Freq."},
    {11, 1, {ink::kWhite, paper::kBlack}, "Error/"},
    {13, 1, {ink::kWhite, paper::kBlack}, "Offset"},
    {10, 73, {ink::kBrightWhite, paper::kBlack}, "Phase"},
    {11,
     73,
     {ink::kWhite, paper::kBlack},
     "\xe9"
     "e in"},
    {13, 73, {ink::kWhite, paper::kBlack}, "Cycles"},
    {22,
     1,
     {ink::kLightMagenta, paper::kBlack},
     "\x18"
     "F1"},
    {23, 1, {ink::kWhite, paper::kBlack}, "SCRN DUMP"},
};

constexpr ScreenText kPrompt[] = {
    {23, 12, {ink::kBrown, paper::kBlack}, "TAB Step Resp."},
    {23, 55, {ink::kBrown, paper::kBlack}, "<CR> FOR RESULTS"},
    {24, 12, {ink::kBrightWhite, paper::kBlack}, "\x18\x19"},
    {24, 15, {ink::kBrown, paper::kBlack}, "Offset"},
    {24, 23, {ink::kBrightWhite, paper::kBlack}, "PgUp PgDn"},
    {24, 33, {ink::kBrown, paper::kBlack}, "Phase"},
    {24, 40, {ink::kBrightWhite, paper::kBlack}, "O"},
    {24, 42, {ink::kBrown, paper::kBlack}, "Type Offset"},
    {24, 55, {ink::kBrightWhite, paper::kBlack}, "L"},
    {24, 57, {ink::kBrown, paper::kBlack}, "Limits"},
};

// The box of the run over the upper right of the plot, and of the limits
// under it.
constexpr int kBoxColumn = 43;
// The run's box fills text rows 4 to 11 and the limits' box rows 15 to 18, so the zero line in row
// 12 stays visible between them.
constexpr int kBoxTop = 4;
constexpr int kLimitsTop = 15;

std::string FrequencyLine(std::string_view label, float hz) {
  return std::string(label) + ScaledField(ScaleFrequency(hz), 7, 3, unit_words::kFrequency);
}

std::string TimeLine(std::string_view label, float seconds) {
  return std::string(label) +
         ScaledField(ScaleTime(seconds, TimeKind::TL), 7, 3, unit_words::kLockinTime);
}

// A scale label without the blank the general format leaves for the sign.
std::string Label(double value) {
  std::string text = NumberText(static_cast<float>(value));
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The phase scale's top in cycles: 0.75, 1.5 or 3 times a power of ten, the
// least that holds the largest excursion.
double PhaseScale(const AcquisitionSeries& series, double start_rad) {
  // Starting from 0 gives an empty series the scale 0.75. An excursion of 2 cycles gives 3, one of
  // 4 cycles gives 7.5. A third of each step is 0.25, 0.5 or 1, which keeps the seven labels
  // short.
  double most = 0;
  for (float theta : series.theta_rad) {
    most = std::max(most, std::fabs((theta - start_rad) / (2 * PI)));
  }
  double decade = 1;
  // The bound ends the search for an infinite excursion, which no step can hold; the result is
  // then 3 times ten to the 30th.
  for (int i = 0; i < 30; ++i) {
    for (double step : {0.75, 1.5, 3.0}) {
      if (step * decade >= most) return step * decade;
    }
    decade *= 10;
  }
  return 3 * decade;
}

// Maps a time to a pixel column: the run spans 480 pixels from kStepLeft, and times outside it
// land on the nearer edge.
int Column(double t, double duration) {
  return kStepLeft + static_cast<int>(std::lround(480.0 * std::clamp(t / duration, 0.0, 1.0)));
}

// Maps a value to a pixel row, upwards for positive values: top gives 35, -top gives 287. The
// clamp lies far outside the plot, so a curve leaving it keeps its slope for a good way, while a
// huge value still fits the int.
int Row(double value, double top) {
  const double r = kZeroRow - value / top * kHalfHeight;
  return static_cast<int>(std::lround(std::clamp(r, -1000.0, 1400.0)));
}

// Joins the samples of both curves by straight lines, reading the three series by one index, so
// they must be equally long. The phase top has to be the one the scale labels use.
void DrawCurves(GraphicsScreen& g, const AcquisitionView& view, double phase_top) {
  const AcquisitionSeries& s = view.result.series;
  const double duration = view.result.duration_s;
  const double offset = std::fabs(view.settings.offset_hz);
  const double start = view.settings.phase_deg * PI / 180;
  // Dividing by the offset's magnitude keeps the sign of the error; with an offset of 0 the error
  // is drawn in Hz instead of dividing by zero.
  const double frequency_scale = offset > 0 ? offset : 1;
  for (std::size_t i = 0; i < s.t_s.size(); ++i) {
    const int x = Column(s.t_s[i], duration);
    const int yf = Row(s.freq_error_hz[i] / frequency_scale, kFrequencyTop);
    const int yp = Row((s.theta_rad[i] - start) / (2 * PI), phase_top);
    // The first sample has no predecessor to join, so it is set as a single pixel; a series of one
    // sample still shows.
    if (i == 0) {
      g.SetPixel(x, yf, kFrequencyColour);
      g.SetPixel(x, yp, kPhaseColour);
      continue;
    }
    const int x0 = Column(s.t_s[i - 1], duration);
    g.Line(x0, Row(s.freq_error_hz[i - 1] / frequency_scale, kFrequencyTop), x, yf,
           kFrequencyColour);
    g.Line(x0, Row((s.theta_rad[i - 1] - start) / (2 * PI), phase_top), x, yp, kPhaseColour);
  }
}

void DrawBox(Program& program, const AcquisitionView& view) {
  Video& video = program.video;
  GraphicsScreen& g = video.Graphics();
  const DesignRecord& r = program.record;
  const AcquisitionResult& run = view.result;
  const int left = (kBoxColumn - 1) * 8 - 4;
  // SetViewport paints the box black over the curves beneath, so it has to come before the text.
  // With 8 by 14 pixel cells it spans rows 41 to 154, one pixel beyond the eight text lines at top
  // and bottom.
  g.SetViewport(left, (kBoxTop - 1) * 14 - 1, left + 26 * 8 + 7, (kBoxTop + 7) * 14, 0, 3);
  const int c = kBoxColumn;
  const Ink w = ink::kBrightWhite;
  PrintAt(video, kBoxTop, c, {w, paper::kBlack}, FrequencyLine("Offset = ", run.offset_hz));
  PrintAt(video, kBoxTop + 1, c, {w, paper::kBlack},
          "Phase  = " + SingleField(run.phase_deg, 7, 3) + "  DEG");
  // The unfinished state is tested first, so a run cut off by the step budget is never reported as
  // locked or not locked.
  if (!run.finished) {
    PrintAt(video, kBoxTop + 2, c, {ink::kLightRed, paper::kBlack}, "  RUN STOPPED: TOO LONG");
  } else if (run.locked) {
    PrintAt(video, kBoxTop + 2, c, {ink::kLightGreen, paper::kBlack}, "         LOCKED");
  } else {
    PrintAt(video, kBoxTop + 2, c, {ink::kLightRed, paper::kBlack}, "       NOT LOCKED");
  }
  PrintAt(video, kBoxTop + 3, c, {w, paper::kBlack},
          "Slips  = " + Label(static_cast<double>(run.slips)));
  PrintAt(video, kBoxTop + 4, c, {w, paper::kBlack}, TimeLine("Lock   = ", run.lock_time_s));
  // FL, FP and FT come from the design record, not from the run, and stand here for comparison
  // with the offset above.
  PrintAt(video, kBoxTop + 5, c, {w, paper::kBlack}, FrequencyLine("FL     = ", r.FL));
  PrintAt(video, kBoxTop + 6, c, {w, paper::kBlack}, FrequencyLine("FP     = ", r.FP));
  PrintAt(video, kBoxTop + 7, c, {w, paper::kBlack}, FrequencyLine("FT     = ", r.FT));
}

void DrawLimits(Program& program, const AcquisitionLimits& limits) {
  Video& video = program.video;
  GraphicsScreen& g = video.Graphics();
  const int left = (kBoxColumn - 1) * 8 - 4;
  g.SetViewport(left, (kLimitsTop - 1) * 14 - 1, left + 26 * 8 + 7, (kLimitsTop + 3) * 14, 0, 3);
  const int c = kBoxColumn;
  // A search that ran out of steps says so, and shows only what it found.
  if (limits.complete) {
    PrintAt(video, kLimitsTop, c, {ink::kLightCyan, paper::kBlack}, "LIMITS FOUND");
  } else {
    PrintAt(video, kLimitsTop, c, {ink::kLightRed, paper::kBlack}, "SEARCH STOPPED: TOO LONG");
  }
  // Rows count from the heading at kLimitsTop. Each limit is tested by itself, so a stopped search
  // still shows those it found.
  const auto line = [&](int row, std::string_view label, const std::optional<float>& hz) {
    PrintAt(video, kLimitsTop + row, c, {ink::kBrightWhite, paper::kBlack},
            hz ? FrequencyLine(label, *hz) : std::string(label) + "  NOT FOUND");
  };
  line(1, "Lock-in= ", limits.lock_in_limit_hz);
  line(2, "Worst  = ", limits.lock_in_worst_hz);
  line(3, "Pull-in= ", limits.pull_in_limit_hz);
}

// The offset typed on the bottom row in a field of 14 cells: digits, a
// point, "E" and a minus sign; Backspace empties it, Enter takes a value
// above 0 (the bell for any other), Esc ends it without one.
std::optional<float> TypeOffset(Program& program) {
  constexpr int kRow = 25;
  constexpr int kField = 27;
  constexpr int kCells = 14;
  Video& video = program.video;
  const Showing showing(program, "AcquisitionOffset");
  PrintAt(video, kRow, 12, {ink::kBrightWhite, paper::kBlack}, "Offset (HZ) ? ");
  std::string text;
  // Padding to the full 14 cells wipes characters left from a longer text, as after Backspace.
  const auto show = [&] {
    std::string cells = text;
    cells.resize(kCells, ' ');
    PrintAt(video, kRow, kField, {ink::kBrightWhite, paper::kBlack}, cells);
  };
  show();
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k == key::kEsc) return std::nullopt;
    if (k == key::kBackspace) {
      text.clear();
    } else if (k == key::kEnter) {
      const float value = ReadTypedNumber(text);
      // The comparison is false for NaN and the second test refuses infinity, so the caller gets a
      // finite offset above 0. A refused entry starts again from an empty field.
      if (value > 0 && std::isfinite(value)) return value;
      text.clear();
      Beep(program);
    } else if (((k >= '0' && k <= '9') || k == '.' || k == '-' || k == 'E' || k == 'e') &&
               text.size() < kCells) {
      text += static_cast<char>(k == 'e' ? 'E' : k);
    } else if (k != key::kNone) {
      Beep(program);
    }
    show();
  }
}

// A run of the screen, within a budget of steps that keeps a key's answer
// to about a second: a run that needs more ends unfinished and says so.
AcquisitionResult Run(const DesignRecord& record, AcquisitionSettings settings) {
  // The settings are a copy, so the budget does not reach the view's own settings.
  settings.most_steps = kMostScreenSteps;
  return SimulateAcquisition(record, settings);
}

}  // namespace

double ScreenDuration(const DesignRecord& record, double offset_hz) {
  const double least = DefaultAcquisitionDuration(record, offset_hz);
  // The power of ten at or below the default length, which must be above 0 for the logarithm. For
  // 0.0032 s the decade is 0.001 and the first step that fits is 5, giving 0.005 s; 0.007 s gives
  // 0.01 s.
  double decade = std::pow(10.0, std::floor(std::log10(least)));
  for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    // The small tolerance keeps a length that is already round, such as 0.001 s, from moving up a
    // step through rounding in log10 and pow.
    if (step * decade >= least * (1 - 1e-9)) return step * decade;
  }
  return 10 * decade;
}

double StartingOffset(const DesignRecord& record) {
  // The result is above 0 even when FP is zero, infinite or NaN. Up and Down multiply and divide
  // the offset, so a start at 0 could never move.
  return record.FP > 0 && std::isfinite(record.FP) ? 0.8 * record.FP : 1.0;
}

void DrawAcquisition(Program& program, const AcquisitionView& view) {
  Video& video = program.video;
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  DrawStepFrame(g, PlotColour(program.config.plot_background),
                PlotColour(program.config.grid_colour));
  g.Line(kStepLeft, kZeroRow, kStepRight, kZeroRow, kZeroLineColour);
  PrintTexts(video, kTexts);

  // One scale serves the curves and the labels below; its start phase in radians must equal the
  // one DrawCurves subtracts.
  const double phase_top = PhaseScale(view.result.series, view.settings.phase_deg * PI / 180);
  DrawCurves(g, view, phase_top);
  for (int line = 0; line < 7; ++line) {
    // With a top of 1.5 the labels read 1.5, 1, 0.5, 0, -0.5, -1 and -1.5, beside the frequency
    // labels in the same text rows.
    const double value = phase_top * (3 - line) / 3.0;
    const std::string text = Label(value);
    PrintAt(video, 3 + 3 * line, 73, {ink::kLightGreen, paper::kBlack}, text);
  }
  // The time axis in the unit of the run's length.
  const Scaled unit = ScaleTime(view.result.duration_s, TimeKind::TL);
  // Seconds per displayed unit. A run of 0.005 s shown as 5 mS gives 0.001, and the six labels
  // read 0 to 5. They stand 12 columns apart, 96 pixels, a fifth of the 480 pixel axis.
  const double per_unit = view.result.duration_s / unit.value;
  for (int k = 0; k <= 5; ++k) {
    const double t = view.result.duration_s * k / 5.0;
    PrintAt(video, 22, 11 + 12 * k, {ink::kBrightWhite, paper::kBlack}, Label(t / per_unit));
  }
  static constexpr const char* kUnits[] = {"Time (uS)", "Time (mS)", "Time  (S)", "Time  (S)"};
  PrintAt(video, 23, 35, {ink::kWhite, paper::kBlack}, kUnits[std::clamp(unit.unit, 0, 3)]);

  DrawBox(program, view);
  if (view.limits) DrawLimits(program, *view.limits);
  // The boxes behind the TAB and Enter prompts; they are filled black, so the prompt text must
  // follow.
  g.SetViewport(84, 308, 224, 321, 0, 3);
  g.SetViewport(428, 308, 568, 321, 0, 3);
  PrintTexts(video, kPrompt);
}

Screen AcquisitionScreen(Program& program) {
  const DesignRecord& r = program.record;
  AcquisitionView view;
  view.settings.offset_hz = StartingOffset(r);
  view.settings.duration_s = ScreenDuration(r, view.settings.offset_hz);
  view.result = Run(r, view.settings);
  DrawAcquisition(program, view);
  // A key's new run; one the model cannot make (an offset so far that its
  // beat cycles are beyond counting) is refused with the bell, and the
  // screen stays as it was.
  const auto rerun = [&](AcquisitionSettings settings) {
    // The length depends on the offset, so it is worked out anew before each run.
    settings.duration_s = ScreenDuration(r, settings.offset_hz);
    try {
      // If Run throws, neither assignment happens, and the view's settings and result still belong
      // together.
      view.result = Run(r, settings);
      view.settings = settings;
    } catch (const RunError& failure) {
      if (failure.code != err::kOverflow) throw;
      Beep(program);
    }
    // Drawn after a refusal as well, which also clears the typing line TypeOffset leaves on the
    // bottom row.
    DrawAcquisition(program, view);
  };
  for (;;) {
    const KeyCode k = ReadKey(program);
    AcquisitionSettings settings = view.settings;
    if (k == key::kUp) {
      settings.offset_hz *= 1.1;
      rerun(settings);
    } else if (k == key::kDown) {
      settings.offset_hz /= 1.1;
      rerun(settings);
    } else if (k == key::kPgUp || k == key::kPgDn) {
      double phase = settings.phase_deg + (k == key::kPgUp ? 45 : -45);
      // Keeps the phase above -180 and up to 180: 180 + 45 becomes -135, and -135 - 45 becomes
      // 180. One correction is enough for a step of 45.
      if (phase > 180) phase -= 360;
      if (phase <= -180) phase += 360;
      settings.phase_deg = phase;
      rerun(settings);
    } else if (k == 'O' || k == 'o') {
      if (const std::optional<float> typed = TypeOffset(program)) {
        settings.offset_hz = *typed;
      }
      // Runs even after Esc, with unchanged settings, because the redraw is what removes the
      // typing line.
      rerun(settings);
    } else if (k == 'L' || k == 'l') {
      PrintAt(program.video, kLimitsTop, kBoxColumn, {ink::kLightCyan, paper::kBlack},
              "SEARCHING THE LIMITS...");
      // The search holds up the key loop until it returns, so the notice must be presented first.
      program.backend->Present(program.video);
      // The search takes the design and default options, not the offset or phase on screen, so its
      // result stays valid through later reruns.
      view.limits = FindAcquisitionLimits(r, {});
      DrawAcquisition(program, view);
    } else if (k == key::kShiftF1) {
      PrintScreenDump(program);
      Beep(program);
    } else if (k == key::kTab) {
      return Screen::StepResponse;
    } else if (k == key::kEnter) {
      return Screen::Results;
    }
  }
}

}  // namespace morva
