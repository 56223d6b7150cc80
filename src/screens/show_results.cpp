#include "screens/show_results.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "design/captions.h"
#include "design/figures.h"
#include "platform/run_error.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

using enum FigureId;

constexpr int kLeft = 14;
constexpr int kRight = 50;

// Where the page shows a value: its row, the column of its label, and the
// width its unit word is padded to. A label in the left column is followed
// by " = "; the right column's short labels by " =" (the pole, zero and
// time constants) or " = " (the components). The values are drawn in this
// order, which matters only for an overlong value: it overruns the text to
// its right until that is drawn.
struct Place {
  int row;
  int label_column;
  FigureId id;
  std::size_t unit_width = 0;
  std::string_view equals = " = ";
};

constexpr Place kPlaces[] = {
    {4, kLeft, DF, 4},
    {4, kRight, F1, 0, " ="},
    {5, kLeft, FN},
    {6, kLeft, FX},
    {7, kLeft, F3},
    {5, kRight, F2, 0, " ="},
    {8, kLeft, FL},
    {9, kLeft, TL},
    {7, kRight, T1, 0, " ="},
    {8, kRight, T2, 0, " ="},
    {10, kLeft, FT},
    {11, kLeft, FP},
    {12, kLeft, TP},
    {10, kRight, R1},
    {11, kRight, C1},
    {12, kRight, R2},
    {13, kLeft, RefSuppression},
    {14, kLeft, NoiseNBWFR},
    {15, kLeft, NoiseBandwidth},
    {16, kLeft, VcoNoise, 6},
    {17, kLeft, PhaseMargin, 6},
    {18, kLeft, GainMarginLO, 6},
    {19, kLeft, GainMarginHI, 6},
    {20, kLeft, KA, 2},
};

}  // namespace

Screen ShowResults(Program& program) {
  Video& video = program.video;
  const DesignRecord& r = program.record;
  video.SetTextMode();
  TextScreen& t = video.Text();
  t.Clear();
  t.SetColor({ink::kBlue, paper::kBlue});
  t.Clear();
  FrameBox(t, {12, 40, 18, 58}, {ink::kBrightWhite, paper::kBlack}, paper::kLightCyan);

  if (const auto caption = DetectorCaptionOf(r.detector_type)) {
    program.last_detector_caption = std::string(caption->text);
    program.last_detector_column = caption->column;
  }
  if (program.last_detector_column < 1) Fail(err::kIllegalFunctionCall);
  PrintAt(video, 2, program.last_detector_column, {ink::kYellow, paper::kBlack},
          program.last_detector_caption + std::string(LoopCaption(r.loop_type)));

  // Every value is formatted before any is drawn: one too large to scale
  // fails the page before its first figure.
  std::vector<std::string> values;
  for (const Place& p : kPlaces) {
    values.push_back(FigureText(r, p.id, FieldWidth::Screen, p.unit_width));
  }
  for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
    const Place& p = kPlaces[i];
    PrintAt(video, p.row, p.label_column, {ink::kBlack, paper::kLightCyan},
            std::string(ScreenLabel(r, p.id)) + std::string(p.equals));
    PrintAt(video, p.row, p.label_column == kLeft ? 34 : 55, {ink::kBrightWhite, paper::kLightCyan},
            values[i]);
  }
  return Screen::OptionMenu;
}

}  // namespace morva
