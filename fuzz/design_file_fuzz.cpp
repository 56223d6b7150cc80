// The design-file reader on any bytes. A file either loads or raises one of
// its codes (2 a field that is not a number, 62 ending early, 6 a number
// too large for the record) and leaves the record as it was; a file that
// loads gives the same record when it is saved and loaded again. The whole
// load, file and analysis, fails only with a run-time error.

#include <sstream>
#include <string>

#include "design/design_record.h"
#include "files/design_file.h"
#include "fuzz_support.h"
#include "platform/run_error.h"

namespace {

using namespace morva;

// A record that no file gives, so that a change shows.
DesignRecord Marked() {
  DesignRecord r;
  float* values = &r.BW;
  for (std::size_t i = 0; i < sizeof r / sizeof(float); ++i) values[i] = -1234.5f - i;
  return r;
}

std::string Fields(const DesignRecord& r) {
  std::ostringstream out;
  out.precision(9);
  out << r.R1 << " " << r.C1 << " " << r.R2 << " " << r.KA << " " << r.KD << " " << r.KO << " "
      << r.KV << " " << r.FR << " " << r.N << " " << r.loop_type << " " << r.detector_type;
  return out.str();
}

// The eleven values a design file keeps, compared as numbers.
bool SameValues(const DesignRecord& a, const DesignRecord& b) {
  return a.R1 == b.R1 && a.C1 == b.C1 && a.R2 == b.R2 && a.KA == b.KA && a.KD == b.KD &&
         a.KO == b.KO && a.KV == b.KV && a.FR == b.FR && a.N == b.N && a.loop_type == b.loop_type &&
         a.detector_type == b.detector_type;
}

// Design files are a few hundred bytes; the reader refuses a file of more
// than a megabyte before it reads a number.
constexpr std::size_t kMostFileBytes = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  DesignRecord record = Marked();
  const DesignRecord before = record;
  try {
    std::istringstream in(text);
    StoreDesignValues(ParseDesignFile(in), record);
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(failure.code == err::kIncorrectData || failure.code == err::kInputPastEnd ||
                     failure.code == err::kOverflow,
                 "code " + std::to_string(failure.code));
    FUZZ_REQUIRE(fuzz::SameBytes(record, before), "a failed read changed the record");
    return 0;
  }

  // Saved and loaded again: the same eleven values.
  const std::string saved = DesignFileText(CollectDesignValues(record));
  DesignRecord again = Marked();
  try {
    std::istringstream in(saved);
    StoreDesignValues(ParseDesignFile(in), again);
  } catch (const RunError& failure) {
    FUZZ_REQUIRE(false,
                 "the saved file fails with " + std::to_string(failure.code) + ":\n" + saved);
  }
  FUZZ_REQUIRE(SameValues(again, record), Fields(record) + " came back as " + Fields(again));

  // The load dialogue's road: the file on the disk, found, read and
  // analysed; the analysis of any values fails only with a run-time error.
  if (size > kMostFileBytes) return 0;
  fuzz::WriteScratchFile("TEST.MRV", text);
  DesignRecord loaded;
  DesignFlags flags;
  try {
    ReadDesignFile(loaded, flags, (fuzz::ScratchDir() / "test").string());
    FUZZ_REQUIRE(flags.loaded_from_file == 1, "a load that did not set its flag");
  } catch (const RunError&) {
  }
  // The analysis sets KO of a passive loop to 1, as it always has.
  DesignRecord analysed = record;
  if (analysed.loop_type == kPassiveLoop) analysed.KO = 1;
  FUZZ_REQUIRE(SameValues(loaded, analysed), "the file on the disk read as " + Fields(loaded));
  return 0;
}
