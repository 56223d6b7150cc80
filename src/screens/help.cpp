/*
 * Holds the help texts and test values of the input fields and shows them on request. A table ties
 * each topic to an optional page and an optional test value, and every query goes through one
 * lookup in it, so the answers about a topic cannot disagree. A topic page is drawn over a saved
 * screen, waits for a line of hidden input and then restores that screen itself. The formula sheet
 * works apart from the table: it swaps between two full pages by key and leaves saving and
 * restoring to its caller.
 */
#include "screens/help.h"

#include <optional>
#include <span>
#include <string>

#include "program/showing.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

// A page that explains one input quantity: the blanks it first writes on
// row 22 from column 45, its framed box, its texts (row, column, colours,
// text) and the columns of its legend and of the Enter that leaves it, both
// on row 23, the bottom edge of every box.
struct TopicPage {
  // With the start at column 45, 29 blanks reach column 73 and 31 reach column 75.
  int blanks;
  // Given as centre row, centre column, height and width. The bottom edge is the centre row plus
  // half the height plus one, which has to come to 23: 20 + 2 + 1 for a height of 4, 19 + 3 + 1
  // for 6 and 14 + 8 + 1 for 16. A page that gains lines therefore needs both a greater height and
  // a higher centre.
  Box box;
  // A plain colour number, turned into a Paper when the box is drawn. The texts carry their own
  // background, which must be the same colour or they stand out as strips.
  int interior;
  int legend_column;
  // Where the input position waits while the page is up. It lies to the right of the legend, which
  // is 20 characters wide.
  int input_column;
  std::span<const ScreenText> texts;
};

// Yellow on the interior colour unless a line says otherwise.
constexpr ScreenText kBandwidthPage[] = {
    {19, 12, {ink::kYellow, paper::kLightGreen}, "Enter desired 3dB Loop Bandwidth in Hz"},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "Note: 3dB BW is 2.08 * Natural Frequency"},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "for Damping Factor of .707"},
};

constexpr ScreenText kDampingPage[] = {
    {17, 12, {ink::kYellow, paper::kLightGreen}, "Use Damping Factors of .5 to 1.4"},
    {18, 12, {ink::kYellow, paper::kLightGreen}, "Low Damping Factors are less    "},
    {19, 12, {ink::kYellow, paper::kLightGreen}, "stable, but faster lock times."},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "A higher DF is more stable but"},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "has increased lockup times."},
};

// An example of the last line's formula: a VCO that covers 10 MHz over 2 volts has a KV of 5000000
// Hz/V, which is also this topic's test value.
constexpr ScreenText kVcoGainPage[] = {
    {17, 12, {ink::kYellow, paper::kLightGreen}, "Determine the mean KV for the VCO in use."},
    {18, 12, {ink::kYellow, paper::kLightGreen}, "Use the KV variations about the mean during"},
    {19, 12, {ink::kYellow, paper::kLightGreen}, "the interactive mode with the F3 key to"},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "observe the effect on the Loop 3dB BW."},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "KV = VCO Tuning Range(Hz)/Volts to Tune"},
};

// The tallest topic page. Its title sits on the top edge of the box, row 14 - 8 - 1 = 5, and the
// rows between hold the texts. The .796 shown here is repeated as the topic's test value in the
// table below, so the two should change together.
constexpr ScreenText kDetectorGainPage[] = {
    {5, 22, {ink::kLightRed, paper::kBlack}, " Various Detector KD's "},
    {7, 12, {ink::kLightCyan, paper::kLightGreen}, "This Program is designed around the popular"},
    {8, 12, {ink::kLightCyan, paper::kLightGreen}, "P/F Detectors available in the market today."},
    {10, 12, {ink::kYellow, paper::kLightGreen}, "Let KD = .100 for RS F-F P/F Detector"},
    {11, 12, {ink::kYellow, paper::kLightGreen}, "Let KD = .120 for MC4344/4044 P/F Detector"},
    {12, 12, {ink::kYellow, paper::kLightGreen}, "Let KD = .160 for MC12040 P/F Detector"},
    {13, 12, {ink::kYellow, paper::kLightGreen}, "Let KD = .200 for Quad F-F P/F Detector"},
    {14, 12, {ink::kYellow, paper::kLightGreen}, "Let KD = .796 for 54/74HC4046 P/F Detector"},
    {16, 12, {ink::kYellow, paper::kLightGreen}, "Remember..KD must be multiplied by any"},
    {17, 12, {ink::kYellow, paper::kLightGreen}, "DC Amplification following the Detector!"},
    {18, 12, {ink::kYellow, paper::kLightGreen}, "This is just a sample of some detectors and"},
    {19, 12, {ink::kYellow, paper::kLightGreen}, "should not be construed as all inclusive."},
    {21, 12, {ink::kBlack, paper::kLightGreen}, "See MORVA.DOC File for list of references"},
};

// With the test values of the topics, N = 400 and FR = 500000 Hz, the formula gives a VCO
// frequency of 200 MHz.
constexpr ScreenText kDivisionPage[] = {
    {17, 12, {ink::kYellow, paper::kLightGreen}, "     N = VCO Freq / Fref."},
    {19, 12, {ink::kYellow, paper::kLightGreen}, "Increasing the value of N for"},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "a given design will decrease"},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "the 3dB Loop BW & Damping Factor."},
};

constexpr ScreenText kGainPage[] = {
    {17, 12, {ink::kYellow, paper::kLightGreen}, "Add any required Gain between   "},
    {18, 12, {ink::kYellow, paper::kLightGreen}, "the Det. & Loop Filter taking   "},
    {19, 12, {ink::kYellow, paper::kLightGreen}, "care not to saturate the        "},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "Integrator, or between the Loop "},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "Filter & VCO.                   "},
};

// The test values keep this rule with room to spare: FR of 500000 Hz is 50 times the bandwidth of
// 10000 Hz.
constexpr ScreenText kReferencePage[] = {
    {17, 12, {ink::kYellow, paper::kLightGreen}, "FR > 10 * F3 (3dB BW)"},
    {18, 12, {ink::kYellow, paper::kLightGreen}, "for > 20dB FR attenuation. "},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "FR may be dictated by other"},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "design constraints."},
};

constexpr ScreenText kOpAmpGainPage[] = {
    {19, 12, {ink::kYellow, paper::kLightGreen}, "Enter Op-Amp Open Loop Gain"},
    {20, 12, {ink::kYellow, paper::kLightGreen}, "as indicated by device data"},
    {21, 12, {ink::kYellow, paper::kLightGreen}, "sheet or use [F1] default."},
};

// The one page on light red. The topic that owns it has no test value of its own; the values for
// R1, C1 and R2 stand under three separate topics, which have no page.
constexpr ScreenText kStandardValuesPage[] = {
    {17, 12, {ink::kYellow, paper::kLightRed}, "Use Standard Resistor,"},
    {18, 12, {ink::kYellow, paper::kLightRed}, "Capacitor Values."},
    {19, 12, {ink::kYellow, paper::kLightRed}, "Remember to enter values"},
    {20, 12, {ink::kYellow, paper::kLightRed}, "as Farads and Ohms."},
    {21, 12, {ink::kYellow, paper::kLightRed}, "Use [F1] for Test value."},
};

constexpr ScreenText kR2Page[] = {
    {17, 10, {ink::kYellow, paper::kLightGreen}, "Use [F1] test value as a starting"},
    {18, 10, {ink::kYellow, paper::kLightGreen}, "point for R2."},
    {20, 10, {ink::kYellow, paper::kLightGreen}, "Increasing R2 lowers R1, C1 values"},
    {21, 10, {ink::kYellow, paper::kLightGreen}, "while decreasing R2 raises R1, C1."},
};

// Each topic with its page (blanks, box: centre row, centre column, height,
// width, interior; legend column, input column, texts) and its test value.
struct Topic {
  HelpTopic topic;
  // Empty for a topic that offers only a test value; showing help for it then draws nothing and
  // does not wait.
  std::optional<TopicPage> page;
  // Empty means that there is no value to offer, which is different from a value of zero.
  std::optional<float> test_value;
};

// The order of the entries does not matter, because they are searched by topic, but a topic may
// stand here only once: the search stops at the first match and a second entry would never be
// seen. A new topic needs an entry here as well as its number in the enumeration, or it behaves as
// one with neither page nor test value.
constexpr Topic kTopics[] = {
    {HelpTopic::Bandwidth, TopicPage{29, {20, 32, 4, 44}, ega::kLightGreen, 22, 70, kBandwidthPage},
     10000.0f},
    {HelpTopic::Damping, TopicPage{29, {19, 27, 6, 34}, ega::kLightGreen, 16, 50, kDampingPage},
     0.707f},
    {HelpTopic::VcoGain, TopicPage{29, {19, 34, 6, 48}, ega::kLightGreen, 24, 70, kVcoGainPage},
     5000000.0f},
    {HelpTopic::DetectorGain,
     TopicPage{29, {14, 34, 16, 48}, ega::kLightGreen, 23, 70, kDetectorGainPage}, 0.796f},
    {HelpTopic::Division, TopicPage{29, {19, 29, 6, 38}, ega::kLightGreen, 18, 70, kDivisionPage},
     400.0f},
    {HelpTopic::Gain, TopicPage{31, {19, 26, 6, 36}, ega::kLightGreen, 15, 50, kGainPage}, 10.0f},
    {HelpTopic::Reference, TopicPage{29, {19, 26, 6, 32}, ega::kLightGreen, 16, 50, kReferencePage},
     500000.0f},
    {HelpTopic::OpAmpGain, TopicPage{29, {20, 26, 4, 32}, ega::kLightGreen, 16, 50, kOpAmpGainPage},
     100000.0f},
    {HelpTopic::StandardValues,
     TopicPage{28, {19, 26, 6, 32}, ega::kLightRed, 15, 50, kStandardValuesPage}, std::nullopt},
    {HelpTopic::DefaultR2, TopicPage{26, {19, 26, 6, 40}, ega::kLightGreen, 15, 50, kR2Page},
     1000.0f},
    {HelpTopic::StandardR1, std::nullopt, 15000.0f},
    {HelpTopic::StandardC1, std::nullopt, 4.7e-8f},
    {HelpTopic::StandardR2, std::nullopt, 1000.0f},
};

// Searches the table from the start and returns a reference. Both the table and the fallback entry
// have static storage, so callers may keep the reference, or one to the page inside it, for as
// long as they like.
const Topic& TopicOf(HelpTopic topic) {
  for (const Topic& t : kTopics) {
    if (t.topic == topic) return t;
  }
  // A number that names no topic has neither a page nor a test value.
  static constexpr Topic kNoTopic{};
  // Value-initialised, so both optionals are empty and callers need no separate check for an
  // unknown topic.
  return kNoTopic;
}

void DrawTopicPage(Video& video, const TopicPage& page) {
  // Must come before the box. The widest boxes extend past column 45, so blanks written afterwards
  // would cut a blue strip through their row 22.
  PrintAt(video, 22, 45, {ink::kBlue, paper::kBlue}, std::string(page.blanks, ' '));
  FrameBox(video, page.box, {ink::kBrightWhite, paper::kBlack}, Paper{page.interior});
  // The texts go inside the finished box; drawn earlier, they would be covered by its interior.
  PrintTexts(video, page.texts);
  // Written last because it replaces part of the bottom edge that the box has just drawn on row
  // 23.
  PrintAt(video, 23, page.legend_column, {ink::kLightCyan, paper::kBlack}, " <CR> TO ENTER DATA ");
}

// The formula sheet's two pages, each drawn over a fresh box: the names of
// the quantities in yellow, the loop-type tags in bright white, formulas and
// explanations in black, all on green. Character 247 is code page 437's
// approximately-equal sign, 227 its pi.
constexpr ScreenText kFormulaPage1[] = {
    {3, 39, {ink::kLightMagenta, paper::kBlack}, " 2ND ORDER PLL "},
    {5, 19, {ink::kYellow, paper::kLightGreen}, "Natural Freq.  FN"},
    {5, 39, {ink::kBlack, paper::kLightGreen}, "SQR(K/T1)/(2*PI) (Hz)"},
    {6, 19, {ink::kYellow, paper::kLightGreen}, "Damping Factor DF"},
    {6, 39, {ink::kBlack, paper::kLightGreen}, "where K=KA*KD*KV/N  WN=2*PI*FN"},
    {7, 19, {ink::kBrightWhite, paper::kLightGreen}, "Active  [2]"},
    {7, 39, {ink::kBlack, paper::kLightGreen}, ".5*T2*WN"},
    {8, 19, {ink::kBrightWhite, paper::kLightGreen}, "Passive [1]"},
    {8, 39, {ink::kBlack, paper::kLightGreen}, ".5*WN*(T2+(1/K))"},
    {9, 19, {ink::kYellow, paper::kLightGreen}, "0dB Gain Freq  FX"},
    {9, 39, {ink::kBlack, paper::kLightGreen}, "FN*SQR(2*DF^2+SQR(4*DF^4+1)) (Hz)"},
    {10, 19, {ink::kYellow, paper::kLightGreen}, "3dB Loop BW    F3 "},
    {10, 39, {ink::kBlack, paper::kLightGreen}, "FN*SQR(DW+SQR(DW^2+1)) (Hz) where"},
    {11, 39, {ink::kBlack, paper::kLightGreen}, "DW=1+2*DF^2"},
    {12, 19, {ink::kYellow, paper::kLightGreen}, "Lockin Range   FL"},
    {12, 39, {ink::kBlack, paper::kLightGreen}, "Range (Hz) where lockup occurs w/o"},
    {13, 39, {ink::kBlack, paper::kLightGreen}, "slippage. \xF7 KL*2*DF*WN   where KL is"},
    {14, 39, {ink::kBlack, paper::kLightGreen}, "determined by Detector in use."},
    {15, 19, {ink::kYellow, paper::kLightGreen}, "Lockin Time    TL"},
    {15, 39, {ink::kBlack, paper::kLightGreen}, "\xF7 1/WN (one time constant)"},
    {16, 19, {ink::kYellow, paper::kLightGreen}, "PullIn Range   FP"},
    {16, 39, {ink::kBlack, paper::kLightGreen}, "Range (Hz) where lockup will occur"},
    {17, 39, {ink::kBlack, paper::kLightGreen}, "with slippage. "},
    {18, 39, {ink::kBlack, paper::kLightGreen}, "\xF7 KL*SQR(4*DF*WN*K-2*WN^2)"},
    {19, 19, {ink::kYellow, paper::kLightGreen}, "PullIn Time    TP"},
    {19, 39, {ink::kBlack, paper::kLightGreen}, "Time required to lock @ delta FP"},
    {20, 39, {ink::kBlack, paper::kLightGreen}, "\xF7 FP^2/(4*PI*DF*FN^3)"},
    {21, 19, {ink::kYellow, paper::kLightGreen}, "Gain Margin      "},
    {21, 39, {ink::kBlack, paper::kLightGreen}, "Margins of > 20dB Desired"},
    {22, 39, {ink::kBlack, paper::kLightGreen}, "20*LOG(KO*T1)"},
    {22, 54, {ink::kBrightWhite, paper::kLightGreen}, "LO"},
    {22, 59, {ink::kBlack, paper::kLightGreen}, "20*LOG(K*T2)"},
    {22, 73, {ink::kBrightWhite, paper::kLightGreen}, "HI"},
    {23, 20, {ink::kLightCyan, paper::kBlack}, " <CR> To Exit Help "},
    {23, 60, {ink::kYellow, paper::kBlack}, " PgDn  More "},
};

// The approximately-equal and pi signs are written as hex escapes, which take in every hex digit
// that follows them. The next character must therefore not be 0 to 9 or A to F: here it is a
// blank, as in "\xF7 PI", or an asterisk, as in "\xE3*T1". The tags [2] and [1] mark the active
// and the passive form of a formula.
constexpr ScreenText kFormulaPage2[] = {
    {3, 39, {ink::kLightMagenta, paper::kBlack}, " 2ND ORDER PLL "},
    {4, 19, {ink::kYellow, paper::kLightGreen}, "Tracking Range FT"},
    {4, 40, {ink::kBlack, paper::kLightGreen}, "Maximum Sweep Range (Hz)"},
    {5, 19, {ink::kBrightWhite, paper::kLightGreen}, "(Pullout)"},
    {5, 40, {ink::kBlack, paper::kLightGreen}, "\xF7 KL*1.8*WN*(DF+1) Analog"},
    {6, 40, {ink::kBlack, paper::kLightGreen}, "\xF7 PI*WN*EXP(K(DF)) Digital"},
    {7, 40, {ink::kBlack, paper::kLightGreen}, "where K(DF) is a function of DF"},
    {8, 19, {ink::kYellow, paper::kLightGreen}, "Noise (N,BW,FR)"},
    {8, 40, {ink::kBlack, paper::kLightGreen}, "Added Noise due to N, Loop BW, FRef"},
    {9, 40, {ink::kBlack, paper::kLightGreen}, "20*LOG(SQR(1+(N*FO/FR)^2))  (dB)"},
    {10, 40, {ink::kBlack, paper::kLightGreen}, "Aids in selecting BW for given FR, N"},
    {11, 19, {ink::kYellow, paper::kLightGreen}, "Loop Noise BW"},
    {11, 40, {ink::kBlack, paper::kLightGreen}, "Noise BW (Hz) of the Loop"},
    {12, 19, {ink::kBrightWhite, paper::kLightGreen}, "Active  [2]"},
    {12, 40, {ink::kBlack, paper::kLightGreen}, "\xF7 .25*KF*(1+A2/KF)/KF  KF=K*T2/T1"},
    {13, 19, {ink::kBrightWhite, paper::kLightGreen}, "Passive [1]"},
    {13, 40, {ink::kBlack, paper::kLightGreen}, "\xF7 .25*KF*(KT+A2)/KF    KT=KF+(1/T1)"},
    {14, 40, {ink::kBlack, paper::kLightGreen}, "A2=1/T2"},
    {14, 48, {ink::kBrightWhite, paper::kLightGreen}, "[2]"},
    {14, 53, {ink::kBlack, paper::kLightGreen}, "A2=(1/T2)-(1/T1)"},
    {14, 70, {ink::kBrightWhite, paper::kLightGreen}, "[1]"},
    {15, 19, {ink::kYellow, paper::kLightGreen}, "Loop Error Response"},
    {15, 40, {ink::kBlack, paper::kLightGreen}, "E/En = 1 / (1 + G(s)H(s)) (dB)"},
    {16, 40, {ink::kBlack, paper::kLightGreen}, "Loop Response to VCO Noise @.1*F3"},
    {17, 19, {ink::kYellow, paper::kLightGreen}, "Phase Margin"},
    {17, 32, {ink::kBrightWhite, paper::kLightGreen}, "[2]"},
    {17, 40, {ink::kBlack, paper::kLightGreen}, "ATN(2*PI*FX*T2)-90 (Deg)"},
    {18, 19, {ink::kYellow, paper::kLightGreen}, "Phase Margin"},
    {18, 32, {ink::kBrightWhite, paper::kLightGreen}, "[1]"},
    {18, 40, {ink::kBlack, paper::kLightGreen}, "ATN(2*PI*FX*T2)-ATN(2*PI*FX*T1)(Deg)"},
    {19, 19, {ink::kYellow, paper::kLightGreen}, "F1 = 1/(KO*2*\xE3*T1) "},
    {19, 40, {ink::kBlack, paper::kLightGreen}, "Loop Filter Pole Frequency (Hz)"},
    {20, 40, {ink::kBlack, paper::kLightGreen}, "Where KO = Op Amp O.L. Gain"},
    {21, 40, {ink::kBlack, paper::kLightGreen}, "KO = 1 for Passive"},
    {22, 19, {ink::kYellow, paper::kLightGreen}, "F2 = 1/(2*\xE3*T2) "},
    {22, 40, {ink::kBlack, paper::kLightGreen}, "Loop Filter Zero Frequency (Hz)"},
    {23, 20, {ink::kLightCyan, paper::kBlack}, " <CR> To Exit Help "},
    {23, 60, {ink::kLightRed, paper::kBlack}, " PgUp "},
};

// The whole box is redrawn for each page, so no text of the page before is left between the new
// lines.
void DrawFormulaPage(Video& video, std::span<const ScreenText> page) {
  // Centre row 13 and height 18 give edges on rows 3 and 23, the rows of the title and of the key
  // legends in both tables.
  FrameBox(video, {13, 46, 18, 60}, {ink::kBrightWhite, paper::kBlack}, paper::kLightGreen);
  PrintTexts(video, page);
}

}  // namespace

std::optional<float> TestValue(HelpTopic topic) {
  return TopicOf(topic).test_value;
}

// True for exactly those topics for which ShowHelp draws a page and waits, since both test the
// same optional.
bool HasHelpPage(HelpTopic topic) {
  return TopicOf(topic).page.has_value();
}

void ShowHelp(Program& program, HelpTopic topic) {
  Video& video = program.video;
  // Binds a reference to the page in the table and enters the block only if there is one; the page
  // itself is not copied.
  if (const std::optional<TopicPage>& page = TopicOf(topic).page) {
    // Lives until the end of the block, so it spans the drawing, the wait and the restoring of the
    // screen.
    const Showing showing(program, "HelpPage");
    // Has to precede the first write of the page, because the blanks, the box and the texts all
    // overwrite the screen that is put back below.
    SaveScreen(program);
    DrawTopicPage(video, *page);
    SetColor(video, {ink::kBlue, paper::kBlue});
    Locate(video, 23, page->input_column);
    // Serves only as a wait for Enter: the line typed is dropped, and blue on blue is set
    // beforehand.
    HiddenLineInput(program);
    RestoreScreen(program);
  }
  // Stands outside the block, so the caller finds the same colour whether or not a page was shown.
  SetColor(video, {ink::kBrightWhite, paper::kCyan});
}

// Draws straight over the current screen and leaves the last page standing on return. Enter ends
// it from either page.
void FormulaSheet(Program& program) {
  Video& video = program.video;
  const Showing showing(program, "FormulaSheet");
  // Records which page is on show, and must change together with each redraw.
  bool second_page = false;
  DrawFormulaPage(video, kFormulaPage1);
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k == key::kEnter) break;
    // The page keys act only when there is a page to turn to. PgDn, PgDn, PgUp draws the second
    // page, ignores the repeated key and draws the first page again, so a held key causes no
    // needless redrawing.
    if (k == key::kPgDn && !second_page) {
      second_page = true;
      DrawFormulaPage(video, kFormulaPage2);
    } else if (k == key::kPgUp && second_page) {
      second_page = false;
      DrawFormulaPage(video, kFormulaPage1);
    }
  }
  SetColor(video, {ink::kBlue, paper::kBlue});
}

}  // namespace morva
