#include "screens/help.h"

#include <optional>
#include <span>
#include <string>

#include "screens/screen_kit.h"

namespace morva {

namespace {

// A page that explains one input quantity: the blanks it first writes on
// row 22 from column 45, its framed box, its texts (row, column, colours,
// text) and the columns of its legend and of the Enter that leaves it, both
// on row 23, the bottom edge of every box.
struct TopicPage {
  int blanks;
  int row;
  int column;
  int height;
  int width;
  int interior;
  int legend_column;
  int input_column;
  std::span<const ScreenText> texts;
};

// Yellow on the interior colour unless a line says otherwise.
constexpr ScreenText kBandwidthPage[] = {
    {19, 12, 14, 10, "Enter desired 3dB Loop Bandwidth in Hz"},
    {20, 12, 14, 10, "Note: 3dB BW is 2.08 * Natural Frequency"},
    {21, 12, 14, 10, "for Damping Factor of .707"},
};

constexpr ScreenText kDampingPage[] = {
    {17, 12, 14, 10, "Use Damping Factors of .5 to 1.4"},
    {18, 12, 14, 10, "Low Damping Factors are less    "},
    {19, 12, 14, 10, "stable, but faster lock times."},
    {20, 12, 14, 10, "A higher DF is more stable but"},
    {21, 12, 14, 10, "has increased lockup times."},
};

constexpr ScreenText kVcoGainPage[] = {
    {17, 12, 14, 10, "Determine the mean KV for the VCO in use."},
    {18, 12, 14, 10, "Use the KV variations about the mean during"},
    {19, 12, 14, 10, "the interactive mode with the F3 key to"},
    {20, 12, 14, 10, "observe the effect on the Loop 3dB BW."},
    {21, 12, 14, 10, "KV = VCO Tuning Range(Hz)/Volts to Tune"},
};

constexpr ScreenText kDetectorGainPage[] = {
    {5, 22, 12, 0, " Various Detector KD's "},
    {7, 12, 11, 10, "This Program is designed around the popular"},
    {8, 12, 11, 10, "P/F Detectors available in the market today."},
    {10, 12, 14, 10, "Let KD = .100 for RS F-F P/F Detector"},
    {11, 12, 14, 10, "Let KD = .120 for MC4344/4044 P/F Detector"},
    {12, 12, 14, 10, "Let KD = .160 for MC12040 P/F Detector"},
    {13, 12, 14, 10, "Let KD = .200 for Quad F-F P/F Detector"},
    {14, 12, 14, 10, "Let KD = .796 for 54/74HC4046 P/F Detector"},
    {16, 12, 14, 10, "Remember..KD must be multiplied by any"},
    {17, 12, 14, 10, "DC Amplification following the Detector!"},
    {18, 12, 14, 10, "This is just a sample of some detectors and"},
    {19, 12, 14, 10, "should not be construed as all inclusive."},
    {21, 12, 0, 10, "See MORVA.DOC File for list of references"},
};

constexpr ScreenText kDivisionPage[] = {
    {17, 12, 14, 10, "     N = VCO Freq / Fref."},
    {19, 12, 14, 10, "Increasing the value of N for"},
    {20, 12, 14, 10, "a given design will decrease"},
    {21, 12, 14, 10, "the 3dB Loop BW & Damping Factor."},
};

constexpr ScreenText kGainPage[] = {
    {17, 12, 14, 10, "Add any required Gain between   "},
    {18, 12, 14, 10, "the Det. & Loop Filter taking   "},
    {19, 12, 14, 10, "care not to saturate the        "},
    {20, 12, 14, 10, "Integrator, or between the Loop "},
    {21, 12, 14, 10, "Filter & VCO.                   "},
};

constexpr ScreenText kReferencePage[] = {
    {17, 12, 14, 10, "FR > 10 * F3 (3dB BW)"},
    {18, 12, 14, 10, "for > 20dB FR attenuation. "},
    {20, 12, 14, 10, "FR may be dictated by other"},
    {21, 12, 14, 10, "design constraints."},
};

constexpr ScreenText kOpAmpGainPage[] = {
    {19, 12, 14, 10, "Enter Op-Amp Open Loop Gain"},
    {20, 12, 14, 10, "as indicated by device data"},
    {21, 12, 14, 10, "sheet or use [F1] default."},
};

constexpr ScreenText kStandardValuesPage[] = {
    {17, 12, 14, 12, "Use Standard Resistor,"},   {18, 12, 14, 12, "Capacitor Values."},
    {19, 12, 14, 12, "Remember to enter values"}, {20, 12, 14, 12, "as Farads and Ohms."},
    {21, 12, 14, 12, "Use [F1] for Test value."},
};

constexpr ScreenText kR2Page[] = {
    {17, 10, 14, 10, "Use [F1] test value as a starting"},
    {18, 10, 14, 10, "point for R2."},
    {20, 10, 14, 10, "Increasing R2 lowers R1, C1 values"},
    {21, 10, 14, 10, "while decreasing R2 raises R1, C1."},
};

// Each topic with its page (blanks, box: centre row, centre column, height,
// width, interior; legend column, input column, texts) and its test value.
struct Topic {
  HelpTopic topic;
  std::optional<TopicPage> page;
  std::optional<float> test_value;
};

constexpr Topic kTopics[] = {
    {HelpTopic::Bandwidth, TopicPage{29, 20, 32, 4, 44, 10, 22, 70, kBandwidthPage}, 10000.0f},
    {HelpTopic::Damping, TopicPage{29, 19, 27, 6, 34, 10, 16, 50, kDampingPage}, 0.707f},
    {HelpTopic::VcoGain, TopicPage{29, 19, 34, 6, 48, 10, 24, 70, kVcoGainPage}, 5000000.0f},
    {HelpTopic::DetectorGain, TopicPage{29, 14, 34, 16, 48, 10, 23, 70, kDetectorGainPage}, 0.796f},
    {HelpTopic::Division, TopicPage{29, 19, 29, 6, 38, 10, 18, 70, kDivisionPage}, 400.0f},
    {HelpTopic::Gain, TopicPage{31, 19, 26, 6, 36, 10, 15, 50, kGainPage}, 10.0f},
    {HelpTopic::Reference, TopicPage{29, 19, 26, 6, 32, 10, 16, 50, kReferencePage}, 500000.0f},
    {HelpTopic::OpAmpGain, TopicPage{29, 20, 26, 4, 32, 10, 16, 50, kOpAmpGainPage}, 100000.0f},
    {HelpTopic::StandardValues, TopicPage{28, 19, 26, 6, 32, 12, 15, 50, kStandardValuesPage},
     std::nullopt},
    {HelpTopic::DefaultR2, TopicPage{26, 19, 26, 6, 40, 10, 15, 50, kR2Page}, 1000.0f},
    {HelpTopic::StandardR1, std::nullopt, 15000.0f},
    {HelpTopic::StandardC1, std::nullopt, 4.7e-8f},
    {HelpTopic::StandardR2, std::nullopt, 1000.0f},
};

const Topic& TopicOf(HelpTopic topic) {
  for (const Topic& t : kTopics) {
    if (t.topic == topic) return t;
  }
  // A number that names no topic has neither a page nor a test value.
  static constexpr Topic kNoTopic{};
  return kNoTopic;
}

void DrawTopicPage(Video& video, const TopicPage& page) {
  PrintAt(video, 22, 45, 1, 1, std::string(page.blanks, ' '));
  FrameBox(video, page.row, page.column, page.height, page.width, 0, 15, page.interior);
  PrintTexts(video, page.texts);
  PrintAt(video, 23, page.legend_column, 11, 0, " <CR> TO ENTER DATA ");
}

// The formula sheet's two pages, each drawn over a fresh box: the names of
// the quantities in yellow, the loop-type tags in bright white, formulas and
// explanations in black, all on green. Character 247 is code page 437's
// approximately-equal sign, 227 its pi.
constexpr ScreenText kFormulaPage1[] = {
    {3, 39, 13, 0, " 2ND ORDER PLL "},
    {5, 19, 14, 10, "Natural Freq.  FN"},
    {5, 39, 0, 10, "SQR(K/T1)/(2*PI) (Hz)"},
    {6, 19, 14, 10, "Damping Factor DF"},
    {6, 39, 0, 10, "where K=KA*KD*KV/N  WN=2*PI*FN"},
    {7, 19, 15, 10, "Active  [2]"},
    {7, 39, 0, 10, ".5*T2*WN"},
    {8, 19, 15, 10, "Passive [1]"},
    {8, 39, 0, 10, ".5*WN*(T2+(1/K))"},
    {9, 19, 14, 10, "0dB Gain Freq  FX"},
    {9, 39, 0, 10, "FN*SQR(2*DF^2+SQR(4*DF^4+1)) (Hz)"},
    {10, 19, 14, 10, "3dB Loop BW    F3 "},
    {10, 39, 0, 10, "FN*SQR(DW+SQR(DW^2+1)) (Hz) where"},
    {11, 39, 0, 10, "DW=1+2*DF^2"},
    {12, 19, 14, 10, "Lockin Range   FL"},
    {12, 39, 0, 10, "Range (Hz) where lockup occurs w/o"},
    {13, 39, 0, 10, "slippage. \xF7 KL*2*DF*WN   where KL is"},
    {14, 39, 0, 10, "determined by Detector in use."},
    {15, 19, 14, 10, "Lockin Time    TL"},
    {15, 39, 0, 10, "\xF7 1/WN (one time constant)"},
    {16, 19, 14, 10, "PullIn Range   FP"},
    {16, 39, 0, 10, "Range (Hz) where lockup will occur"},
    {17, 39, 0, 10, "with slippage. "},
    {18, 39, 0, 10, "\xF7 KL*SQR(4*DF*WN*K-2*WN^2)"},
    {19, 19, 14, 10, "PullIn Time    TP"},
    {19, 39, 0, 10, "Time required to lock @ delta FP"},
    {20, 39, 0, 10, "\xF7 FP^2/(4*PI*DF*FN^3)"},
    {21, 19, 14, 10, "Gain Margin      "},
    {21, 39, 0, 10, "Margins of > 20dB Desired"},
    {22, 39, 0, 10, "20*LOG(KO*T1)"},
    {22, 54, 15, 10, "LO"},
    {22, 59, 0, 10, "20*LOG(K*T2)"},
    {22, 73, 15, 10, "HI"},
    {23, 20, 11, 0, " <CR> To Exit Help "},
    {23, 60, 14, 0, " PgDn  More "},
};

constexpr ScreenText kFormulaPage2[] = {
    {3, 39, 13, 0, " 2ND ORDER PLL "},
    {4, 19, 14, 10, "Tracking Range FT"},
    {4, 40, 0, 10, "Maximum Sweep Range (Hz)"},
    {5, 19, 15, 10, "(Pullout)"},
    {5, 40, 0, 10, "\xF7 KL*1.8*WN*(DF+1) Analog"},
    {6, 40, 0, 10, "\xF7 PI*WN*EXP(K(DF)) Digital"},
    {7, 40, 0, 10, "where K(DF) is a function of DF"},
    {8, 19, 14, 10, "Noise (N,BW,FR)"},
    {8, 40, 0, 10, "Added Noise due to N, Loop BW, FRef"},
    {9, 40, 0, 10, "20*LOG(SQR(1+(N*FO/FR)^2))  (dB)"},
    {10, 40, 0, 10, "Aids in selecting BW for given FR, N"},
    {11, 19, 14, 10, "Loop Noise BW"},
    {11, 40, 0, 10, "Noise BW (Hz) of the Loop"},
    {12, 19, 15, 10, "Active  [2]"},
    {12, 40, 0, 10, "\xF7 .25*KF*(1+A2/KF)/KF  KF=K*T2/T1"},
    {13, 19, 15, 10, "Passive [1]"},
    {13, 40, 0, 10, "\xF7 .25*KF*(KT+A2)/KF    KT=KF+(1/T1)"},
    {14, 40, 0, 10, "A2=1/T2"},
    {14, 48, 15, 10, "[2]"},
    {14, 53, 0, 10, "A2=(1/T2)-(1/T1)"},
    {14, 70, 15, 10, "[1]"},
    {15, 19, 14, 10, "Loop Error Response"},
    {15, 40, 0, 10, "E/En = 1 / (1 + G(s)H(s)) (dB)"},
    {16, 40, 0, 10, "Loop Response to VCO Noise @.1*F3"},
    {17, 19, 14, 10, "Phase Margin"},
    {17, 32, 15, 10, "[2]"},
    {17, 40, 0, 10, "ATN(2*PI*FX*T2)-90 (Deg)"},
    {18, 19, 14, 10, "Phase Margin"},
    {18, 32, 15, 10, "[1]"},
    {18, 40, 0, 10, "ATN(2*PI*FX*T2)-ATN(2*PI*FX*T1)(Deg)"},
    {19, 19, 14, 10, "F1 = 1/(KO*2*\xE3*T1) "},
    {19, 40, 0, 10, "Loop Filter Pole Frequency (Hz)"},
    {20, 40, 0, 10, "Where KO = Op Amp O.L. Gain"},
    {21, 40, 0, 10, "KO = 1 for Passive"},
    {22, 19, 14, 10, "F2 = 1/(2*\xE3*T2) "},
    {22, 40, 0, 10, "Loop Filter Zero Frequency (Hz)"},
    {23, 20, 11, 0, " <CR> To Exit Help "},
    {23, 60, 12, 0, " PgUp "},
};

void DrawFormulaPage(Video& video, std::span<const ScreenText> page) {
  FrameBox(video, 13, 46, 18, 60, 0, 15, 10);
  PrintTexts(video, page);
}

}  // namespace

std::optional<float> TestValue(HelpTopic topic) {
  return TopicOf(topic).test_value;
}

bool HasHelpPage(HelpTopic topic) {
  return TopicOf(topic).page.has_value();
}

void ShowHelp(Program& program, HelpTopic topic) {
  Video& video = program.video;
  if (const std::optional<TopicPage>& page = TopicOf(topic).page) {
    SaveScreen(program);
    DrawTopicPage(video, *page);
    SetColour(video, 1, 1);
    Locate(video, 23, page->input_column);
    HiddenLineInput(program);
    RestoreScreen(program);
  }
  SetColour(video, 15, 3);
}

void FormulaSheet(Program& program) {
  Video& video = program.video;
  bool second_page = false;
  DrawFormulaPage(video, kFormulaPage1);
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k == key::kEnter) break;
    if (k == key::kPgDn && !second_page) {
      second_page = true;
      DrawFormulaPage(video, kFormulaPage2);
    } else if (k == key::kPgUp && second_page) {
      second_page = false;
      DrawFormulaPage(video, kFormulaPage1);
    }
  }
  SetColour(video, 1, 1);
}

}  // namespace morva
