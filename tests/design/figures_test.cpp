// The catalogue of the design's values: labels that keep the outputs'
// columns, the rules that choose a label, the decimals and what was
// computed.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "design/figures.h"

namespace morva {
namespace {

using enum FigureId;

TEST(FigureCatalogue, LabelsFillTheirColumnsAndNamesAreUnique) {
  std::set<std::string_view> names;
  for (const FigureInfo& f : FigureCatalogue()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_TRUE(names.insert(f.name).second);
    // Both lookups, by id and by record member, must return the catalogue's own entry, which is
    // why addresses are compared.
    EXPECT_EQ(&FigureEntry(f.id), &f);
    EXPECT_EQ(FigureOfMember(f.member), &f);
    // The results page's values start in one column, the report's too.
    EXPECT_TRUE(f.label.empty() || f.label.size() == 17) << f.label;
    EXPECT_TRUE(f.wide_label.empty() || f.wide_label.size() == 17) << f.wide_label;
    // Labels of the report are one character wider than those of the screen, 18 against 17; an
    // empty label is allowed in each set.
    EXPECT_TRUE(f.report_label.empty() || f.report_label.size() == 18) << f.report_label;
    EXPECT_LE(f.name.size(), 18u);
  }
  // A member without an entry gives a null pointer, so callers have to test the result.
  EXPECT_EQ(FigureOfMember(&DesignRecord::BW), nullptr);
}

TEST(FigureCatalogue, PullInLabelAndPoleDecimalsChangeAtTheMegahertzBound) {
  struct Case {
    float hz;
    const char* label;
    const char* pole;
  };
  // At exactly 100000 the larger unit applies: 0.100 MHZ with three decimals, where hertz have
  // four. The two labels differ only in where their blanks stand, and both fill 17 characters.
  const Case cases[] = {
      {99999.99f, "Pullin Range   FP", "99999.9900 HZ"},
      {100000.0f, "Pullin  Range  FP", "    0.100 MHZ"},
      {123456789.0f, "Pullin  Range  FP", "  123.457 MHZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    DesignRecord r;
    r.FP = c.hz;
    r.F1 = c.hz;
    EXPECT_EQ(ScreenLabel(r, FP), c.label);
    EXPECT_EQ(FigureText(r, F1, FieldWidth::Screen), c.pole);
  }
  DesignRecord r;
  EXPECT_EQ(ScreenLabel(r, F1), "F1");
  EXPECT_EQ(ScreenLabel(r, KA), "Optional Gain  KA");
}

TEST(FigureCatalogue, WhatAFailedPullInTestOrAnUnknownDetectorLeavesOut) {
  struct Case {
    FigureId id;
    bool all, failed_pull_in, unknown_detector;
  };
  // A failed pull-in test leaves out the margins and the detector's figures; an unknown detector
  // leaves out only the latter.
  const Case cases[] = {
      {R1, true, true, true},
      {DF, true, true, true},
      {VcoNoise, true, true, true},
      {PhaseMargin, true, false, true},
      {GainMarginLO, true, false, true},
      {FP, true, false, false},
      {TL, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FigureEntry(c.id).name));
    EXPECT_EQ(IsComputed(c.id, true, true), c.all);
    EXPECT_EQ(IsComputed(c.id, false, true), c.failed_pull_in);
    EXPECT_EQ(IsComputed(c.id, true, false), c.unknown_detector);
  }
}

TEST(FigureCatalogue, KVIsTypedInHertzPerVolt) {
  DesignRecord r;
  r.KV = 31415926.0f;
  // KV is stored in radians per second per volt: 31415926 / (2*PI) is about 5000000 HZ/V.
  EXPECT_FLOAT_EQ(TypedValue(r, KV), 5000000.0f);
  EXPECT_EQ(TypedValue(r, KD), 0.0f);
  EXPECT_EQ(FigureText(r, KV, FieldWidth::Screen), "    5.000 MHZ/V");
  EXPECT_EQ(FigureText(r, KV, FieldWidth::Report), "     5.000 MHZ/V");
}

}  // namespace
}  // namespace morva
