// `morva acquire`: the run and the limits of the engine, with the design's
// figures beside them, as JSON, a table, a series and the screen's picture;
// bad input refused with one line.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/analysis.h"
#include "plots/acquisition.h"
#include "plots/design_runs.h"
#include "support/cli_support.h"
#include "support/design_fixture.h"
#include "support/png_picture.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::Args;
using testing::CallWords;

const Args kPassive = {"acquire", "--loop",   "passive", "--detector", "1",    "--r1",    "15000",
                       "--c1",    "0.047E-6", "--r2",    "1000",       "--kv", "5000000", "--kd",
                       "0.796",   "--ka",     "10",      "--n",        "400",  "--fr",    "500000"};

Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

DesignRecord PassiveExample() {
  DesignRecord r = testing::StandardTestComponents(kPassiveLoop, 1);
  DesignFlags flags;
  RunOldDesign(r, flags);
  return r;
}

// The run is the engine's from 0.8*FP, and the figures the analysis's.
TEST(AcquireCommand, JsonHoldsTheEnginesRunBesideTheFigures) {
  const testing::Result result = CallWords(With(kPassive, {"--json"}));
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json j = nlohmann::json::parse(result.out);
  const DesignRecord r = PassiveExample();
  AcquisitionSettings s;
  s.offset_hz = 0.8 * r.FP;
  s.keep_series = false;
  const AcquisitionResult run = SimulateAcquisition(r, s);
  EXPECT_EQ(j["loop"], "passive");
  EXPECT_FLOAT_EQ(j["offset_hz"].get<float>(), run.offset_hz);
  EXPECT_EQ(j["locked"].get<bool>(), run.locked);
  EXPECT_FLOAT_EQ(j["lock_time_s"].get<float>(), run.lock_time_s);
  EXPECT_EQ(j["slips"].get<long long>(), run.slips);
  EXPECT_FLOAT_EQ(j["FP"].get<float>(), r.FP);
  EXPECT_FLOAT_EQ(j["FL"].get<float>(), r.FL);
  EXPECT_TRUE(j["vmin_v"].is_null());
  EXPECT_FALSE(j.contains("limits"));
}

TEST(AcquireCommand, LimitsComeWithTheirRatiosToFlAndFp) {
  const testing::Result result =
      CallWords(With(kPassive, {"--json", "--limits", "--offset", "1000"}));
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json j = nlohmann::json::parse(result.out);
  const nlohmann::json& l = j["limits"];
  const float FL = j["FL"].get<float>();
  const float FP = j["FP"].get<float>();
  EXPECT_NEAR(l["lock_in_limit_per_FL"].get<float>(), l["lock_in_limit_hz"].get<float>() / FL,
              1e-5);
  EXPECT_NEAR(l["pull_in_limit_per_FP"].get<float>(), l["pull_in_limit_hz"].get<float>() / FP,
              1e-5);
  EXPECT_NEAR(l["pull_in_limit_hz"].get<float>(), FP, 0.05 * FP);
  EXPECT_LE(l["lock_in_worst_hz"].get<float>(), l["lock_in_limit_hz"].get<float>());
  EXPECT_FLOAT_EQ(l["pull_in_duration_s"].get<float>(), 1.0f);
}

// The table's three limit rows keep one column for their numbers, the
// pull-in row's run length in its label included.
TEST(AcquireCommand, TheLimitRowsOfTheTableShareAColumn) {
  Args active = With(kPassive, {"--limits", "--ko", "100000"});
  active[2] = "active";
  const testing::Result result = CallWords(active);
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out.substr(result.out.find("Limits found")));
  std::string line;
  std::getline(lines, line);
  int rows = 0;
  while (std::getline(lines, line) && !line.empty()) {
    ++rows;
    ASSERT_GT(line.size(), 24u) << line;
    EXPECT_EQ(line[23], ' ') << line;
    EXPECT_NE(line[24], ' ') << line;
  }
  EXPECT_EQ(rows, 3) << result.out;
}

// The series and the picture go to files; the table still to the output.
TEST(AcquireCommand, WritesTheSeriesAndThePicture) {
  const testing::TempDir dir("morva-acquire");
  const std::string csv = (dir.path() / "run.csv").string();
  const testing::Result table = CallWords(With(kPassive, {"-o", csv, "--offset", "20000"}));
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Verdict       locked"), std::string::npos) << table.out;
  std::ifstream in(csv);
  std::string header, columns, first;
  std::getline(in, header);
  std::getline(in, columns);
  std::getline(in, first);
  EXPECT_EQ(header.rfind("# MORVA acquisition, passive loop, detector 1", 0), 0u) << header;
  EXPECT_EQ(columns, "time_s,theta_rad,freq_error_hz,v_v");
  EXPECT_EQ(first, "0,0,20000,0");

  const std::string png = (dir.path() / "run.png").string();
  ASSERT_EQ(CallWords(With(kPassive, {"-o", png})).status, 0);
  std::string error;
  const testing::Picture picture = testing::ReadPicture(png, error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 350);
}

TEST(AcquireCommand, RefusesBadInputWithOneLine) {
  const std::pair<Args, std::string> cases[] = {
      {With(kPassive, {"--vmin", "1"}), "morva acquire: --vmin wants 0 V or below\n"},
      {With(kPassive, {"--vmax", "-1"}), "morva acquire: --vmax wants 0 V or above\n"},
      {With(kPassive, {"--duration", "0"}), "morva acquire: --duration wants a time above 0 s\n"},
      {With(kPassive, {"--phase", "1E30"}),
       "morva acquire: --phase wants a phase from -1E6 to 1E6 deg\n"},
      {With(kPassive, {"--most-steps", "1000"}),
       "morva acquire: option --most-steps goes with --limits\n"},
      {{"acquire", "--file", "TEST", "--r1", "1000"},
       "morva acquire: option --file goes without --r1\n"},
      {{"acquire", "--loop", "active"}, "morva acquire: missing option --file or --detector\n"},
  };
  for (const auto& [args, line] : cases) {
    const testing::Result result = CallWords(args);
    EXPECT_EQ(result.status, 2) << line;
    EXPECT_EQ(result.err, line);
  }
  const testing::Result bad_file = CallWords(With(kPassive, {"-o", "run.txt"}));
  EXPECT_EQ(bad_file.status, 2);
  EXPECT_NE(bad_file.err.find("wants a file name ending in .png or .csv"), std::string::npos)
      << bad_file.err;
}

// A stiff loop (a damping factor of 100), whose pull-in search beats for a
// second of loop time at tens of MHz: the search stops at its budget of
// steps with the limits it found, the missing ones null and named in the
// table, and a status of 0; before it took a quarter of a minute and ended
// with error 6.
TEST(AcquireCommand, ASearchBeyondItsBudgetGivesWhatItFound) {
  const Args stiff = {"acquire", "--loop",  "active",   "--detector",   "2",      "--r1",   "730",
                      "--c1",    "8.46E-7", "--r2",     "3000",         "--kv",   "2.89E7", "--kd",
                      "0.796",   "--ka",    "10",       "--ko",         "60000",  "--n",    "363",
                      "--fr",    "376970",  "--limits", "--most-steps", "2000000"};
  const testing::Result json = CallWords(With(stiff, {"--json"}));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json l = nlohmann::json::parse(json.out)["limits"];
  EXPECT_FALSE(l["complete"].get<bool>());
  EXPECT_LE(l["steps"].get<long long>(), 2001000);
  EXPECT_TRUE(l["pull_in_limit_hz"].is_null());
  EXPECT_TRUE(l["pull_in_limit_per_FP"].is_null());
  EXPECT_GT(l["lock_in_worst_hz"].get<float>(), 0);

  const testing::Result table = CallWords(stiff);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Pull-in within 1 s      not found\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("The search stopped after "), std::string::npos) << table.out;

  const testing::Result refused = CallWords(With(stiff, {"--most-steps", "0"}));
  EXPECT_EQ(refused.status, 2);
}

TEST(AcquireCommand, AnOffsetBeyondCountingIsARunTimeFailure) {
  const testing::Result result = CallWords(With(kPassive, {"--offset", "1E30", "--json"}));
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "morva: error 6: Overflow\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace morva
