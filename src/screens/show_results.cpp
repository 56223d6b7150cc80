#include "screens/show_results.h"

#include <array>
#include <string>
#include <string_view>

#include "design/captions.h"
#include "design/display_units.h"
#include "design/number_format.h"
#include "platform/run_error.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

namespace words = unit_words;

std::string Field(const Scaled& scaled, const UnitWords& units, int decimals = 3,
                  std::size_t width = 0) {
  return ScaledField(scaled, 5, decimals, units, width);
}

std::string Plain(float value, std::string_view unit) {
  return SingleField(value, 5, 3) + std::string(unit);
}

std::string Frequency(float hz) {
  return Field(ScaleFrequency(hz), words::kFrequency);
}

// The filter's pole and zero get a fourth decimal in Hz.
std::string PoleOrZero(float hz) {
  const Scaled scaled = ScaleFrequency(hz);
  return Field(scaled, words::kPoleOrZero, scaled.unit == 0 ? 4 : 3);
}

struct Figure {
  int row;
  int label_column;
  std::string label;
  std::string value;
};

}  // namespace

Screen ShowResults(Program& program) {
  Video& video = program.video;
  const DesignRecord& r = program.record;
  video.SetTextMode();
  TextScreen& t = video.Text();
  t.Clear();
  t.SetColor(1, 1);
  t.Clear();
  FrameBox(t, 12, 40, 18, 58, 0, 15, 11);

  if (const auto caption = DetectorCaptionOf(r.detector_type)) {
    program.last_detector_caption = std::string(caption->text);
    program.last_detector_column = caption->column;
  }
  if (program.last_detector_column < 1) Fail(err::kIllegalFunctionCall);
  PrintAt(video, 2, program.last_detector_column, 14, 0,
          program.last_detector_caption + std::string(LoopCaption(r.loop_type)));

  constexpr int kLeft = 14;
  constexpr int kRight = 50;
  const Figure figures[] = {
      {4, kLeft, "Damping Factor DF = ", Plain(r.DF, "    ")},
      {4, kRight, "F1 =", PoleOrZero(r.F1)},
      {5, kLeft, "Natural Freq   FN = ", Frequency(r.FN)},
      {6, kLeft, "0dB Gain Freq  FX = ", Frequency(r.FX)},
      {7, kLeft, "3dB Loop       BW = ", Frequency(r.F3)},
      {5, kRight, "F2 =", PoleOrZero(r.F2)},
      {8, kLeft, "Lockin Range   FL = ", Frequency(r.FL)},
      {9, kLeft, "Lockin Time    TL = ", Field(ScaleTime(r.TL, TimeKind::TL), words::kLockinTime)},
      {7, kRight, "T1 =", Field(ScaleTime(r.T1, TimeKind::T1), words::kFilterTime)},
      {8, kRight, "T2 =", Field(ScaleTime(r.T2, TimeKind::T2), words::kFilterTime)},
      {10, kLeft, "Tracking Range FT = ", Frequency(r.FT)},
      {11, kLeft,
       r.FP >= 100000.0f ? "Pullin  Range  FP = " : "Pullin Range   FP = ", Frequency(r.FP)},
      {12, kLeft,
       "Pullin Time    TP = ", Field(ScaleTime(r.TP, TimeKind::TP), words::kResultsPullinTime)},
      {10, kRight, "R1 = ", Field(ScaleResistance(r.R1, false), words::kResultsResistance)},
      {11, kRight, "C1 = ", Field(ScaleCapacitance(r.C1), words::kCapacitance)},
      {12, kRight, "R2 = ", Field(ScaleResistance(r.R2, false), words::kResultsResistance)},
      {13, kLeft, "Ref. Suppression  = ", Plain(r.ref_suppression, words::kDecibels)},
      {14, kLeft, "Noise (N,BW,FR)   = ", Plain(r.noise_n_bw_fr, words::kDecibels)},
      {15, kLeft, "Noise Bandwidth   = ", Frequency(r.noise_bandwidth)},
      {16, kLeft, "Noise VCO         = ", Plain(r.vco_noise, PaddedWord(words::kDecibels, 6))},
      {17, kLeft, "Phase Margin @ FX = ", Plain(r.phase_margin, PaddedWord(words::kDegrees, 6))},
      {18, kLeft, "Gain Margin    LO = ", Plain(r.gain_margin_lo, PaddedWord(words::kDecibels, 6))},
      {19, kLeft, "Gain Margin    HI = ", Plain(r.gain_margin_hi, PaddedWord(words::kDecibels, 6))},
      {20, kLeft, "Optional Gain  KA = ", Field(ScaleRatio(r.KA), words::kRatio, 3, 2)},
  };
  for (const Figure& f : figures) {
    PrintAt(video, f.row, f.label_column, 0, 11, f.label);
    PrintAt(video, f.row, f.label_column == kLeft ? 34 : 55, 15, 11, f.value);
  }
  return Screen::OptionMenu;
}

}  // namespace morva
