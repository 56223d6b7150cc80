#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

// What the batch command tests share: running a command in the process, and
// the argument lists of the test designs.
namespace morva::testing {

using Args = std::vector<std::string>;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs `morva WORDS...` through the program's own command line, where a
// test expects a batch command: starting the interactive program instead
// fails the test and gives -1.
inline int RunBatchWords(const Args& words, std::ostream& out, std::ostream& err) {
  return RunCommandLine(words, out, err, [](const CommandLine&) {
    ADD_FAILURE() << "the command line started the interactive program";
    return -1;
  });
}

// Runs `morva WORDS...` as RunBatchWords does; what it printed.
inline Result CallWords(const Args& words) {
  std::ostringstream out, err;
  const int status = RunBatchWords(words, out, err);
  return {status, out.str(), err.str()};
}

// What a command line gave: its status and output, and the settings of the
// interactive program when it would have started it instead.
struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::optional<CommandLine> interactive;  // set when the window would have opened
};

// Runs `morva ARGS...` through the program's own command line, the
// interactive program kept from starting.
inline Outcome Parse(const Args& args) {
  std::ostringstream out, err;
  Outcome outcome{0, "", "", std::nullopt};
  outcome.status = RunCommandLine(args, out, err, [&outcome](const CommandLine& line) {
    outcome.interactive = line;
    return 0;
  });
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Runs the batch command `command` ("analyze", ...) on the arguments.
inline Result Call(const std::string& command, const Args& args) {
  Args words = {command};
  words.insert(words.end(), args.begin(), args.end());
  return CallWords(words);
}

// The test gains with the standard components R1 = 15000, C1 = 0.047 uF,
// R2 = 1000 ohms.
inline Args StandardDesign(const std::string& loop, const std::string& detector) {
  return {"--loop", loop,     "--detector", detector,  "--r1", "15000", "--c1", "0.047E-6",
          "--r2",   "1000",   "--kv",       "5000000", "--kd", "0.796", "--ka", "10",
          "--ko",   "100000", "--n",        "400",     "--fr", "500000"};
}

// The wanted test loop of the entry fields.
inline Args WantedLoop(const std::string& loop, const std::string& detector = "1") {
  return {"--loop", loop,     "--detector", detector, "--bw",  "10000", "--df",
          "0.707",  "--kv",   "5000000",    "--kd",   "0.796", "--ka",  "10",
          "--ko",   "100000", "--n",        "400",    "--fr",  "500000"};
}

inline Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The JSON a command printed, which must have succeeded.
inline nlohmann::json Parsed(const Result& result) {
  EXPECT_EQ(result.status, 0) << result.err;
  return nlohmann::json::parse(result.out);
}

}  // namespace morva::testing
