// `morva tolerance` prints exactly these outputs for these seeds, however
// many threads share the work: the table and the JSON of each case are kept
// in tests/cli/tolerance_outputs, both loops, one to three designs and many,
// with failures counted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "design/lane_math.h"
#include "support/cli_support.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::Args;
using testing::Call;
using testing::Result;
using testing::StandardDesign;
using testing::With;

struct PinnedCase {
  const char* name;  // the file NAME.txt holding the table, then the JSON line
  const char* loop;
  const char* detector;
  Args options;
};

const PinnedCase kCases[] = {
    {"active_1_seed1_10000", "active", "1", {"--r-tol", "1", "--c-tol", "5"}},
    {"passive_5_seed42_1",
     "passive",
     "5",
     {"--r-tol", "2", "--c-tol", "10", "--kv-tol", "1", "--kd-tol", "1", "--samples", "1", "--seed",
      "42"}},
    {"active_6_seed7_2",
     "active",
     "6",
     {"--r-tol", "1", "--c-tol", "5", "--samples", "2", "--seed", "7"}},
    {"passive_5_seed9_3",
     "passive",
     "5",
     {"--r-tol", "5", "--c-tol", "5", "--kv-tol", "5", "--kd-tol", "5", "--samples", "3", "--seed",
      "9"}},
    {"active_1_pull_in_seed3_1000",
     "active",
     "1",
     {"--ka", "0.36", "--r-tol", "0", "--c-tol", "0", "--kv-tol", "20", "--samples", "1000",
      "--seed", "3"}},
    {"active_1_wide_seed5_1000",
     "active",
     "1",
     {"--r-tol", "99.99", "--c-tol", "99.99", "--kv-tol", "99.99", "--kd-tol", "99.99", "--samples",
      "1000", "--seed", "5"}},
    {"passive_6_seed123456789_250000",
     "passive",
     "6",
     {"--r-tol", "1", "--c-tol", "5", "--kv-tol", "2", "--kd-tol", "2", "--samples", "250000",
      "--seed", "123456789"}},
    {"active_2_seed0_250000",
     "active",
     "2",
     {"--r-tol", "5", "--c-tol", "10", "--kv-tol", "5", "--kd-tol", "5", "--samples", "250000",
      "--seed", "0"}},
};

std::string Pinned(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(MORVA_SOURCE_DIR) / "tests" / "cli" /
                                     "tolerance_outputs" / (name + ".txt");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return testing::ReadFile(path);
}

std::string Printed(const Args& args) {
  const Result table = Call("tolerance", args);
  const Result json = Call("tolerance", With(args, {"--json"}));
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(json.status, 0) << json.err;
  return table.out + json.out;
}

// On one thread, on two, on fifteen, on all the machine's cores (by
// default) and on more threads than there are blocks of designs, with the
// processor's vectors and with the plain code a processor without them
// runs.
TEST(ToleranceOutputs, PinnedSeedsPrintTheSameBytesOnAnyNumberOfThreads) {
  for (bool plain : {false, true}) {
    lanes::ForcePlainLanes(plain);
    for (const PinnedCase& c : kCases) {
      const std::string pinned = Pinned(c.name);
      for (const Args& threads : {Args{"--threads", "1"}, Args{"--threads", "2"},
                                  Args{"--threads", "15"}, Args{}, Args{"--threads", "64"}}) {
        SCOPED_TRACE(std::string(c.name) + (threads.empty() ? "" : " --threads " + threads[1]) +
                     (plain ? ", plain code" : ""));
        EXPECT_EQ(Printed(With(With(StandardDesign(c.loop, c.detector), c.options), threads)),
                  pinned);
      }
    }
  }
  lanes::ForcePlainLanes(false);
}

}  // namespace
}  // namespace morva
