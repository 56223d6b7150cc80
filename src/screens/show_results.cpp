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

// The page's unit words, indexed by the unit a display rule chooses.
using UnitWords = std::array<std::string_view, 4>;
constexpr UnitWords kHertz = {"  HZ", " MHZ"};
constexpr UnitWords kPoleOrZeroHertz = {" HZ", " MHZ"};
constexpr UnitWords kLockinTime = {" uS", " mS", "  S"};
constexpr UnitWords kPullinTime = {" uS", " mS", " Sec", "MegS"};
constexpr UnitWords kFilterTime = {" uS", " mS", "  S", " MegS"};
constexpr UnitWords kResistance = {" Ohms", "MOhms"};
constexpr UnitWords kCapacitance = {" pF", " uF"};
constexpr UnitWords kGain = {"  ", " M"};

std::string Field(const Scaled& scaled, const UnitWords& words, int decimals = 3) {
  return ScaledField(scaled, 5, decimals) + std::string(words[scaled.unit]);
}

std::string Plain(float value, std::string_view unit) {
  return SingleField(value, 5, 3) + std::string(unit);
}

std::string Frequency(float hz) {
  return Field(ScaleFrequency(hz), kHertz);
}

// The filter's pole and zero get a fourth decimal in Hz.
std::string PoleOrZero(float hz) {
  const Scaled scaled = ScaleFrequency(hz);
  return Field(scaled, kPoleOrZeroHertz, scaled.unit == 0 ? 4 : 3);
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
      {9, kLeft, "Lockin Time    TL = ", Field(ScaleTime(r.TL, TimeKind::TL), kLockinTime)},
      {7, kRight, "T1 =", Field(ScaleTime(r.T1, TimeKind::T1), kFilterTime)},
      {8, kRight, "T2 =", Field(ScaleTime(r.T2, TimeKind::T2), kFilterTime)},
      {10, kLeft, "Tracking Range FT = ", Frequency(r.FT)},
      {11, kLeft,
       r.FP >= 100000.0f ? "Pullin  Range  FP = " : "Pullin Range   FP = ", Frequency(r.FP)},
      {12, kLeft, "Pullin Time    TP = ", Field(ScaleTime(r.TP, TimeKind::TP), kPullinTime)},
      {10, kRight, "R1 = ", Field(ScaleResistance(r.R1, false), kResistance)},
      {11, kRight, "C1 = ", Field(ScaleCapacitance(r.C1), kCapacitance)},
      {12, kRight, "R2 = ", Field(ScaleResistance(r.R2, false), kResistance)},
      {13, kLeft, "Ref. Suppression  = ", Plain(r.ref_suppression, " dB")},
      {14, kLeft, "Noise (N,BW,FR)   = ", Plain(r.noise_n_bw_fr, " dB")},
      {15, kLeft, "Noise Bandwidth   = ", Frequency(r.noise_bandwidth)},
      {16, kLeft, "Noise VCO         = ", Plain(r.vco_noise, " dB   ")},
      {17, kLeft, "Phase Margin @ FX = ", Plain(r.phase_margin, " Deg  ")},
      {18, kLeft, "Gain Margin    LO = ", Plain(r.gain_margin_lo, " dB   ")},
      {19, kLeft, "Gain Margin    HI = ", Plain(r.gain_margin_hi, " dB   ")},
      {20, kLeft, "Optional Gain  KA = ", Field(ScaleRatio(r.KA), kGain)},
  };
  for (const Figure& f : figures) {
    PrintAt(video, f.row, f.label_column, 0, 11, f.label);
    PrintAt(video, f.row, f.label_column == kLeft ? 34 : 55, 15, 11, f.value);
  }
  return Screen::OptionMenu;
}

}  // namespace morva
