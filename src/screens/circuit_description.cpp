/*
 * Shows two fixed drawings of the loop filter and lets the user flip between them. Each drawing is
 * constant data, a table of line chains and a table of positioned texts, and a single routine
 * paints either one, so a change to a picture is a change to its tables alone. The screen function
 * keeps a pointer to the page on show, swaps it and repaints on Enter, and ends on Esc. Every
 * repaint starts by setting the graphics mode again, and text mode comes back only on the way out.
 */
#include "screens/circuit_description.h"

#include <span>

#include "design/program_title.h"
#include "screens/screen_kit.h"

namespace morva {

namespace {

// A pixel position in graphics mode, with x growing to the right and y downward. The corner (0, 0)
// is reserved as the end mark of a chain, so no drawn line may pass through it as a listed point.
struct Point {
  int x;
  int y;
};

// One chain of solid lines from each point to the next; the chain ends at
// the first unused point (0, 0).
struct Chain {
  // Tells the reader of the tables which part the chain draws; the drawing code does not use it.
  const char* element;
  // Ten is the length of the resistor zigzags, which fill the array and so have no end mark.
  // Shorter lists are filled up with zeros by the initialisation, and that supplies their (0, 0).
  Point points[10];
};

// The spans own nothing: they point into the constant tables of this file, which last as long as
// the program.
struct CircuitPage {
  std::span<const Chain> lines;
  std::span<const ScreenText> texts;
};

// clang-format off
constexpr Chain kActiveLines[] = {
    {"op-amp triangle", {{300, 130}, {360, 160}, {300, 190}, {300, 130}}},
    {"inverting input lead", {{300, 145}, {251, 145}}},
    {"non-inverting input lead", {{300, 175}, {251, 175}}},
    {"output line", {{360, 160}, {500, 160}}},
    {"R1", {{203, 145}, {206, 148}, {212, 142}, {218, 148}, {224, 142}, {230, 148},
            {236, 142}, {242, 148}, {248, 142}, {251, 145}}},
    {"R2", {{303, 103}, {306, 106}, {312, 100}, {318, 106}, {324, 100}, {330, 106},
            {336, 100}, {342, 106}, {348, 100}, {351, 103}}},
    {"R2 to C1", {{351, 103}, {395, 103}}},
    {"C1 plate", {{395, 93}, {395, 113}}},
    {"C1 plate", {{400, 93}, {400, 113}}},
    {"feedback wiring", {{281, 103}, {303, 103}}},
    {"feedback wiring", {{400, 103}, {444, 103}}},
    {"feedback wiring", {{444, 103}, {444, 160}}},
    {"feedback wiring", {{281, 103}, {281, 145}}},
    {"input lead", {{159, 145}, {203, 145}}},
    {"non-inverting input to ground", {{251, 175}, {251, 205}}},
    {"minus sign", {{305, 145}, {311, 145}}},
    {"plus sign", {{305, 175}, {311, 175}}},
    {"plus sign", {{308, 172}, {308, 178}}},
    {"ground", {{244, 205}, {258, 205}}},
    {"ground", {{246, 207}, {256, 207}}},
    {"ground", {{248, 209}, {254, 209}}},
    {"ground", {{250, 211}, {252, 211}}},
};
// clang-format on

constexpr ScreenText kActiveTexts[] = {
    {3, 25, {ink::kYellow, paper::kBlue}, kProgramTitle},
    {11, 6, {ink::kLightCyan, paper::kBlue}, "FROM DETECTOR"},
    {10, 29, {ink::kLightCyan, paper::kBlue}, "R1"},
    {7, 40, {ink::kLightCyan, paper::kBlue}, "R2"},
    {7, 52, {ink::kLightCyan, paper::kBlue}, "C1"},
    {12, 64, {ink::kLightCyan, paper::kBlue}, "TO VCO"},
    {19, 30, {ink::kWhite, paper::kBlue}, "2ND ORDER ACTIVE PLL"},
    {20, 30, {ink::kWhite, paper::kBlue}, "Component Assignment"},
    {23, 10, {ink::kBrightWhite, paper::kBlue}, "Esc to Return"},
    {23, 50, {ink::kBrightWhite, paper::kBlue}, "<CR> for Passive PLL"},
    {24, 37, {ink::kBrightWhite, paper::kBlue}, "Page 1"},
};

// clang-format off
constexpr Chain kPassiveLines[] = {
    {"R1", {{203, 90}, {206, 93}, {212, 87}, {218, 93}, {224, 87}, {230, 93},
            {236, 87}, {242, 93}, {248, 87}, {251, 90}}},
    {"R2", {{311, 151}, {316, 153}, {306, 156}, {316, 159}, {306, 162}, {316, 165},
            {306, 168}, {316, 171}, {306, 174}, {311, 176}}},
    {"C1 plate", {{297, 120}, {325, 120}}},
    {"C1 plate", {{297, 125}, {325, 125}}},
    {"R2 to ground", {{311, 176}, {311, 205}}},
    {"C1 to R2", {{311, 125}, {311, 151}}},
    {"series node to C1", {{311, 90}, {311, 120}}},
    {"R1 through the node to the output", {{251, 90}, {361, 90}}},
    {"input lead", {{151, 90}, {203, 90}}},
    {"ground", {{304, 205}, {318, 205}}},
    {"ground", {{306, 207}, {316, 207}}},
    {"ground", {{308, 209}, {314, 209}}},
    {"ground", {{310, 211}, {312, 211}}},
};
// clang-format on

constexpr ScreenText kPassiveTexts[] = {
    {3, 25, {ink::kYellow, paper::kBlue}, kProgramTitle},
    {7, 6, {ink::kLightCyan, paper::kBlue}, "FROM DETECTOR"},
    {6, 29, {ink::kLightCyan, paper::kBlue}, "R1"},
    {12, 42, {ink::kLightCyan, paper::kBlue}, "R2"},
    {8, 42, {ink::kLightCyan, paper::kBlue}, "C1"},
    {7, 48, {ink::kLightCyan, paper::kBlue}, "TO VCO"},
    {19, 30, {ink::kWhite, paper::kBlue}, "2ND ORDER PASSIVE PLL"},
    {20, 30, {ink::kWhite, paper::kBlue}, "Component  Assignment"},
    {23, 10, {ink::kBrightWhite, paper::kBlue}, "Esc to Return"},
    {23, 50, {ink::kBrightWhite, paper::kBlue}, "<CR> for Active PLL"},
    {24, 37, {ink::kBrightWhite, paper::kBlue}, "Page 2"},
};

// These two objects are told apart by address when Enter turns the page, so the screen must point
// at them and not at copies.
constexpr CircuitPage kActivePage{kActiveLines, kActiveTexts};
constexpr CircuitPage kPassivePage{kPassiveLines, kPassiveTexts};

// From a cleared screen: the lines in bright white, then the texts, whose
// blue background turns every background pixel blue.
void DrawPage(Video& video, const CircuitPage& page) {
  video.SetGraphicsMode();
  GraphicsScreen& g = video.Graphics();
  for (const Chain& chain : page.lines) {
    // Point i is joined to point i - 1, hence the start at 1. The minus sign has two points: i = 1
    // draws its one line and i = 2 meets (0, 0) and stops. A resistor has ten points and gives
    // nine lines, ended by the loop bound.
    for (int i = 1; i < 10; ++i) {
      const Point& from = chain.points[i - 1];
      const Point& to = chain.points[i];
      // Both coordinates must be zero, so a point on the left or top edge alone would still be
      // drawn.
      if (to.x == 0 && to.y == 0) break;
      g.Line(from.x, from.y, to.x, to.y, ega::kBrightWhite);
    }
  }
  PrintTexts(video, page.texts);
}

}  // namespace

// The first page is painted before any key is read; after that the picture changes only on Enter,
// and other keys leave it as it is.
Screen CircuitDescription(Program& program) {
  Video& video = program.video;
  const CircuitPage* shown = &kActivePage;
  DrawPage(video, *shown);
  for (;;) {
    const KeyCode k = ReadKey(program);
    if (k == key::kEsc) break;
    if (k == key::kEnter) {
      shown = shown == &kActivePage ? &kPassivePage : &kActivePage;
      DrawPage(video, *shown);
    }
  }
  video.SetTextMode();
  SetColor(video, {ink::kYellow, paper::kBlack});
  return Screen::Title;
}

}  // namespace morva
