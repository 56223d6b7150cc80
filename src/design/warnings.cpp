#include "design/warnings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/synthesis.h"
#include "platform/run_error.h"

namespace morva {

using checked::Store;

namespace {

constexpr float kMarginLimit = 20;

// The bit pattern of a float and back, as std::bit_cast gives them where the
// library has it (the web edition's has not yet).
std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool Reaches20dB(const DesignRecord& record, int code, MarginStage stage, float gain) {
  try {
    return RecomputedMargin(record, code, stage, gain) >= kMarginLimit;
  } catch (const RunError&) {
    return false;
  }
}

}  // namespace

std::string WarningText(int code) {
  switch (code) {
    case kLowMarginWarning:
      return "Gain Margin LO < 20dB";
    case kHighMarginWarning:
      return "Gain Margin HI < 20dB";
    case kPullInWarning:
      return "4*DF*WN*K < 2*WN^2";
    default:
      return {};
  }
}

float AdjustmentFactor(float margin_db) {
  return Store(checked::Pow(10.0, 1.0 - static_cast<double>(margin_db) / 20.0));
}

std::optional<GainWarning> MarginWarning(int code, float margin_db) {
  if (!(margin_db < kMarginLimit)) return std::nullopt;
  return GainWarning{code, margin_db};
}

float RecomputedMargin(const DesignRecord& record, int code, MarginStage stage, float gain) {
  DesignRecord r = record;
  if (code == kLowMarginWarning) {
    r.KO = gain;
  } else {
    r.KA = gain;
  }
  if (stage == MarginStage::Synthesis) {
    SynthesizeTimeConstants(r);
  } else {
    LoopTimeConstants(r);
  }
  return code == kLowMarginWarning ? LowGainMargin(r) : HighGainMargin(r);
}

float AdjustedGain(const DesignRecord& record, const GainWarning& warning, MarginStage stage) {
  const float gain = warning.code == kLowMarginWarning ? record.KO : record.KA;
  const float factor = AdjustmentFactor(warning.margin);
  const float product = Store(static_cast<double>(gain) * factor);
  if (!(gain > 0) || !(product > gain) || !std::isfinite(product)) return product;

  // F10 multiplies the gain by the factor. Where the 32-bit product leaves
  // the margin just short of 20 dB, the warning would come straight back, so
  // the gain becomes the smallest 32-bit value above the product that reaches
  // 20 dB. The margin grows with the gain, so those values form one upper
  // range; for positive floats the bit patterns are ordered like the values,
  // so a bisection over them finds the first one.
  auto passes = [&](uint32_t bits) {
    return Reaches20dB(record, warning.code, stage, FloatOf(bits));
  };
  uint32_t fail_bits = BitsOf(product);
  if (passes(fail_bits) || passes(BitsOf(gain))) return product;
  uint32_t pass_bits = fail_bits;
  float upper = product;
  bool found = false;
  for (int step = 0; step < 64 && !found; ++step) {
    upper = step < 8 ? std::nextafter(upper, INFINITY) : upper * 2.0f;
    if (!std::isfinite(upper)) break;
    pass_bits = BitsOf(upper);
    found = passes(pass_bits);
    if (!found) fail_bits = pass_bits;
  }
  if (!found) return product;
  while (pass_bits - fail_bits > 1) {
    const uint32_t mid = fail_bits + (pass_bits - fail_bits) / 2;
    if (passes(mid)) {
      pass_bits = mid;
    } else {
      fail_bits = mid;
    }
  }
  return FloatOf(pass_bits);
}

void ApplyGainAdjustment(DesignRecord& record, const GainWarning& warning, MarginStage stage) {
  const float gain = AdjustedGain(record, warning, stage);
  if (warning.code == kLowMarginWarning) {
    record.KO = gain;
  } else {
    record.KA = gain;
  }
}

void NoteAnswer(DesignFlags& flags, int answer) {
  flags.last_answer = answer;
  flags.plot_margins_tested = false;
}

bool PlotMarginsSettled(const DesignFlags& flags) {
  return flags.plot_margins_tested || flags.last_answer == kAnswerF10;
}

std::optional<GainWarning> PlotLowMarginTest(DesignRecord& r, const DesignFlags& flags) {
  if (flags.loaded_from_file == 1) return std::nullopt;
  r.gain_margin_lo = LowGainMargin(r);
  if (r.loop_type != kActiveLoop || PlotMarginsSettled(flags)) return std::nullopt;
  return MarginWarning(kLowMarginWarning, r.gain_margin_lo);
}

std::optional<GainWarning> PlotHighMarginTest(DesignRecord& r, const DesignFlags& flags) {
  if (flags.loaded_from_file == 1) return std::nullopt;
  r.gain_margin_hi = HighGainMargin(r);
  return MarginWarning(kHighMarginWarning, r.gain_margin_hi);
}

bool PlotMarginWarnings(DesignRecord& r, DesignFlags& flags, const WarningAnswer& answer) {
  bool adjusted = false;
  if (const auto low = PlotLowMarginTest(r, flags)) {
    const int given = answer(low->code);
    NoteAnswer(flags, given);
    if (given == kAnswerF10) {
      ApplyGainAdjustment(r, *low, MarginStage::Analysis);
      adjusted = true;
    }
  }
  if (const auto high = PlotHighMarginTest(r, flags)) {
    const int given = answer(high->code);
    NoteAnswer(flags, given);
    if (given == kAnswerF10) {
      ApplyGainAdjustment(r, *high, MarginStage::Analysis);
      adjusted = true;
    }
  }
  return adjusted;
}

}  // namespace morva
