#pragma once

#include <optional>
#include <string>
#include <vector>

// A call of the module as the batch command would take it: the command's
// words, run through the program's own command line, so that a refused
// argument gets the very line `morva COMMAND` prints and a run its output.
namespace morva::python {

// The text of a number as an option takes it: a whole number's digits, any
// other number's shortest text that reads back to it ("1000000", "4.7e-08",
// "-3", "nan", "inf").
std::string NumberWord(double value);

struct CommandResult {
  int status = 0;       // 0 done, 2 bad input, 3 a run-time failure
  std::string output;   // what the command printed
  std::string problem;  // its line on the standard error, without the newline
  int error_code = 0;   // the run-time error's number, with status 3
};

// Runs `morva WORDS...`.
CommandResult RunCommand(const std::vector<std::string>& words);

// The line `morva WORDS...` refuses its words with; none when it takes them.
std::optional<std::string> RefusalOf(const std::vector<std::string>& words);

}  // namespace morva::python
