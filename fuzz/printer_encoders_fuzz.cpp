// The printer encoders with any DumpSettings over a picture the input
// chooses. Settings the dump refuses raise 5 or 6 before a byte is sent.
// Every other dump sends the bytes of the plain model of its printer (every
// dot read on its own, positions stepped in single precision), as many as
// the size worked out beforehand, in a stream that its printer's command
// set decodes; where the scales step exactly, the decoded dots are the
// screen's dots.

#include <cmath>
#include <string>

#include "dump/dump_support.h"
#include "dump/screen_dump.h"
#include "fuzz_support.h"
#include "platform/run_error.h"

namespace {

using namespace morva;

// A scale from two bytes: mostly the tenths, halves and whole numbers a
// printer is set to, sometimes any 32-bit value at all.
float Scale(fuzz::InputBytes& in) {
  const std::uint8_t how = in.Byte();
  const std::uint8_t value = in.Byte();
  switch (how % 4) {
    case 0:
      return static_cast<float>(value) / 10;
    case 1:
      return std::ldexp(1.0f, value % 8 - 3);  // 1/8 to 16: steps add up exactly
    case 2:
      return static_cast<float>(value % 8) + 0.5f;
    default: {
      unsigned char raw[4] = {value, in.Byte(), in.Byte(), in.Byte()};
      float f;
      std::memcpy(&f, raw, sizeof f);
      return f;
    }
  }
}

bool ExactSteps(float scale) {
  return std::isfinite(scale) && scale > 0 && std::exp2(std::round(std::log2(scale))) == scale;
}

// Dumps of more dots than this are left out, so that each input runs fast.
constexpr double kMostDots = 1 << 21;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes in(data, size);
  DumpSettings s;
  s.PrinterKind = static_cast<std::int16_t>(static_cast<std::int8_t>(in.Byte()));
  s.PrinterPort = 0;
  s.PrinterMode = static_cast<std::int16_t>(static_cast<std::int8_t>(in.Byte()));
  s.XScale = Scale(in);
  s.YScale = Scale(in);
  s.InvertDots = static_cast<std::int16_t>(in.Byte() % 3);
  s.RotateImage = static_cast<std::int16_t>(in.Byte() % 3);
  s.NoFormFeed = static_cast<std::int16_t>(in.Byte() % 2);
  s.ScreenMaxX = in.Raw<std::int16_t>();
  s.ScreenMaxY = in.Raw<std::int16_t>();
  const std::uint32_t picture = in.Raw<std::uint32_t>();

  Video video;
  if (picture % 5 == 0) {
    video.SetGraphicsMode();  // a blank screen
  } else {
    testing::DrawTestPicture(video, picture);
  }

  DumpGeometry g;
  try {
    g = ComputeDumpGeometry(s);
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(failure.code == err::kIllegalFunctionCall || failure.code == err::kOverflow,
                 "code " + std::to_string(failure.code));
    testing::CaptureChannel channel;
    try {
      ScreenDump(video, s, channel);
      FUZZ_REQUIRE(false, "the dump took settings the geometry refused");
    } catch (const RunError& again) {
      FUZZ_REQUIRE(again.code == failure.code, "the dump raised another code");
    }
    FUZZ_REQUIRE(channel.bytes.empty(), "a refused dump sent bytes");
    return 0;
  }
  if (static_cast<double>(g.W) * g.H > kMostDots) return 0;

  const std::string bytes = testing::DumpBytes(video, s);
  FUZZ_REQUIRE(bytes.size() == DumpStreamBytes(s), "the size worked out beforehand is wrong");
  FUZZ_REQUIRE(bytes == testing::ModelDumpBytes(video.Graphics(), s),
               "the stream is not the model's");
  const EncoderChoice choice = ChooseEncoder(s);
  std::string why;
  const auto decoded = testing::Decode(bytes, choice, &why);
  FUZZ_REQUIRE(decoded.has_value(), "the stream does not decode: " + why);
  FUZZ_REQUIRE(decoded->form_feed == (s.NoFormFeed == 0), "form feed");
  if (ExactSteps(s.XScale) && ExactSteps(s.YScale)) {
    const std::string differs = testing::CompareWithScreen(*decoded, choice, video.Graphics(), s);
    FUZZ_REQUIRE(differs.empty(), differs);
  }
  return 0;
}
