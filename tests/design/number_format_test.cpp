/*
 * Checks how values become text and typed text becomes values. The general format picks plain or
 * exponent notation by the digits needed, while the fixed fields pad to a set width. The
 * display-unit functions return a scaled value with a unit index, and the tests pass that value on
 * to a fixed field to see what would be printed.
 */
#include "design/number_format.h"

#include <gtest/gtest.h>

#include "design/constants.h"
#include "design/display_units.h"

namespace morva {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

TEST(NumberFormat, GeneralFormatOf32BitValues) {
  // At most seven digits are kept, with no zero before the point. Plain notation is used while
  // seven places suffice: .0012345 and .0000015 fit, but 1.5e-7 needs eight decimals and 12345678
  // has eight digits, so both take an exponent.
  const FloatCase cases[] = {
      {10000, "10000"},
      {0.0001f, ".0001"},
      {4.6315e-5f, "4.6315E-05"},
      {1e7f, "1E+07"},
      {-1.5f, "-1.5"},
      {0, "0"},
      {1234567, "1234567"},
      {12345678, "1.234568E+07"},
      {0.707f, ".707"},
      {0.000001f, ".000001"},
      {0.0000015f, ".0000015"},
      {1.5e-7f, "1.5E-07"},
      {0.001234567f, "1.234567E-03"},
      {0.0012345f, ".0012345"},
      {100, "100"},
      {30530.064f, "30530.06"},
      {1e-20f, "1E-20"},
      {123.45f, "123.45"},
      {-0.5f, "-.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberFormat, GeneralFormatOf64BitValues) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {static_cast<double>(0.796f), ".796000003814697"},
      {static_cast<double>(4.7e-8f), "4.70000003360838D-08"},
      {15000, "15000"},
      {1e15, "1D+15"},
      {123456789012345.0, "123456789012345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText64(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberFormat, GeneralNumberHasSignPlaceAndTrailingBlank) {
  EXPECT_EQ(GeneralNumber(10000), " 10000 ");
  EXPECT_EQ(GeneralNumber(-2), "-2 ");
  EXPECT_EQ(GeneralNumber(53), " 53 ");
}

TEST(NumberFormat, FixedFields) {
  const struct {
    double value;
    int before, after;
    const char* text;
  } cases[] = {
      {10000, 5, 3, "10000.000"},
      {0.016, 5, 3, "    0.016"},
      {-12.5, 5, 3, "  -12.500"},
      {123456, 5, 3, "%123456.000"},
      {99999.9996, 5, 3, "%100000.000"},
      {1.23456, 5, 4, "    1.2346"},
      {60, 4, 0, "  60"},
      {-120, 4, 0, "-120"},
      {1234567.5, 6, 3, "%1234567.500"},
      // Rounded from 15 digits: 10.7005 is held as 10.70049999...
      {10700500 / 1000000.0, 5, 3, "   10.701"},
      {-0.0004, 5, 3, "   -0.000"},
      {1e-20, 5, 3, "    0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedField(c.value, c.before, c.after), c.text) << "value " << c.value;
  }
}

TEST(NumberFormat, SingleFieldsRoundFromSevenDigits) {
  const struct {
    float value;
    int before, after;
    const char* text;
  } cases[] = {
      {35708.7f, 5, 3, "35708.700"}, {0.0022575f, 5, 4, "    0.0023"},
      {-27.541f, 5, 3, "  -27.541"}, {123456.f, 5, 3, "%123456.000"},
      {0.0f, 5, 3, "    0.000"},     {9709.66f, 6, 3, "  9709.660"},
      {1e-9f, 5, 3, "    0.000"},    {0.0005f, 5, 3, "    0.001"},
      {-120.f, 4, 0, "-120"},        {60.f, 4, 0, "  60"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SingleField(c.value, c.before, c.after), c.text) << "value " << c.value;
  }
}

TEST(NumberFormat, ReadTypedNumber) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"10000", 10000}, {"4.7E-8", 4.7e-8f}, {"1E3", 1000}, {"1e3", 1000}, {"1.5.2", 1.5f},
      {"2=3", 2},       {"-5", -5},          {"-", 0},      {".", 0},      {"", 0},
      {"E5", 0},        {"3E", 3},           {"3E-", 3},    {"1E99", 0},   {".5", 0.5f},
      {"12-3", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTypedNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(DisplayUnits, BoundsTakeTheLargerUnit) {
  EXPECT_EQ(ScaleFrequency(99999).unit, 0);
  // The bound is 100000 but the larger unit is a million, so values just past the bound print
  // below 1: 123456 becomes 0.123.
  EXPECT_EQ(ScaleFrequency(100000).unit, 1);
  EXPECT_NEAR(ScaleFrequency(123456789.0f).value, 123.456789, 1e-4);
  EXPECT_EQ(FixedField(ScaleFrequency(1234567890.0f).value, 5, 3), " 1234.568");
  EXPECT_EQ(FixedField(ScaleRatio(123456).value, 5, 3), "    0.123");

  EXPECT_EQ(ScaleResistance(100000, false).unit, 1);
  EXPECT_EQ(FixedField(ScaleResistance(100000, false).value, 5, 3), "    0.100");
  // The second argument moves the bound for resistances from 100000 up to 1000000.
  EXPECT_EQ(ScaleResistance(100000, true).unit, 0);
  EXPECT_EQ(ScaleResistance(1000000, true).unit, 1);
  EXPECT_EQ(ScaleResistance(99999, false).unit, 0);

  EXPECT_EQ(FixedField(ScaleCapacitance(0.000000047f).value, 5, 3), "    0.047");
  EXPECT_EQ(ScaleCapacitance(0.000000047f).unit, 1);
  // Below 1E-8 the value is scaled by 1e12, from there on by 1e6: 9.9e-9 prints as 9900.000 and
  // 4.7e-8 as 0.047.
  EXPECT_EQ(FixedField(ScaleCapacitance(0.0000000099f).value, 5, 3), " 9900.000");
  EXPECT_EQ(ScaleCapacitance(0.0000000099f).unit, 0);
  // 1E-8 typed and held in 32 bits is exactly the bound, not just below it.
  EXPECT_EQ(ScaleCapacitance(1e-8f).unit, 1);
  EXPECT_EQ(ScaledField(ScaleCapacitance(1e-8f), 5, 3), "    0.010");
  EXPECT_EQ(ScaledField(ScaleFrequency(35708.7f), 5, 3), "35708.700");
}

TEST(DisplayUnits, KVSwitchesOnTheStoredValue) {
  // The bound of 100000 applies to the stored value, which includes the 2*PI: 15000 HZ/V is stored
  // as about 94248 and stays in the small unit, 16000 as about 100531 and changes over.
  const float kv15000 = static_cast<float>(15000 * 2 * PI);
  const float kv16000 = static_cast<float>(16000 * 2 * PI);
  const float kv5m = static_cast<float>(5000000 * 2 * PI);
  EXPECT_EQ(ScaleKV(kv15000).unit, 0);
  EXPECT_EQ(FixedField(ScaleKV(kv15000).value, 5, 3), "15000.000");
  EXPECT_EQ(ScaleKV(kv16000).unit, 1);
  EXPECT_EQ(FixedField(ScaleKV(kv16000).value, 5, 3), "    0.016");
  EXPECT_EQ(FixedField(ScaleKV(kv5m).value, 5, 3), "    5.000");
}

TEST(DisplayUnits, TimeUnits) {
  const struct {
    float seconds;
    TimeKind kind;
    int unit;
  } cases[] = {
      {0.0009f, TimeKind::TL, 0}, {0.001f, TimeKind::TL, 1}, {1, TimeKind::TL, 2},
      {200000, TimeKind::TL, 2},  {200000, TimeKind::TP, 3}, {99999, TimeKind::TP, 2},
      {200000, TimeKind::T1, 3},  {2.5f, TimeKind::T2, 1},   {200000, TimeKind::T2, 1},
      {0.0005f, TimeKind::T2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleTime(c.seconds, c.kind).unit, c.unit)
        << "seconds " << c.seconds << " kind " << static_cast<int>(c.kind);
  }
  EXPECT_EQ(FixedField(ScaleTime(2.5f, TimeKind::T2).value, 5, 3), " 2500.000");
}

}  // namespace
}  // namespace morva
