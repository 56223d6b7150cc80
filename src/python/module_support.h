#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/engine_options.h"
#include "platform/worker_pool.h"

// What the functions of the module share: the module's exception for a
// run-time failure of the engine, Python values from the commands' JSON,
// and the reading of a design and of single numbers from Python.
namespace morva::python {

namespace py = pybind11;

// Made once by the module and kept for its life.
void MakeDesignError(py::module_& module);

// Raises morva.DesignError for run-time error `code`: str() is the batch
// command's line "morva: error N: MESSAGE", .code the number, .message the
// error screen's message.
[[noreturn]] void RaiseDesignError(int code);

// Raises ValueError with `line`.
[[noreturn]] void RaiseValueError(const std::string& line);

// The Python value of a JSON value: None, bool, int, float, str, list, dict.
py::object PythonOf(const nlohmann::ordered_json& value);

// A single number given from Python (an int, a float, or anything with
// __float__ that is not an array), or none for an array-like value (a list,
// a tuple, an object with ndim of 1 or more). Raises TypeError, naming the
// argument, for anything else.
std::optional<double> SingleNumber(py::handle value, const char* name);

// The words of a number argument as the command line takes it: an integer
// as its digits, any other number as NumberWord gives it.
std::string WordOf(py::handle value, const char* name);

// "active" or "passive" for a loop given as a str; TypeError otherwise.
std::string LoopWordOf(py::handle value);

// A design's words for a command that takes the options of analyze (the
// components) or of synthesize (the wanted loop: bw, df, r2), from a
// mapping of the keyword names or of a result's names (loop "active" and
// detector 1 where it names none, as the functions take them); unchecked.
enum class DesignRoad { Analyze, Synthesize };
std::vector<std::string> DesignWordsOf(py::handle design, DesignRoad road);

// One design as `morva analyze` takes it, from a mapping with the keyword
// names of analyze (loop, detector, r1, ...) or the names of its result
// (loop, detector, R1, ..., KV in Hz/V), so that a result can be handed
// on: its words for the command line, checked by the command (ValueError
// with its line where it refuses them), and the inputs they give.
struct DesignArguments {
  std::vector<std::string> words;  // without the command's name
  EngineOptions options;
};
DesignArguments DesignOf(py::handle design);

// A folder of its own in the temporary folder, made when a file is first
// asked for and removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path File(const char* name);

 private:
  std::filesystem::path path_;
};

// The file of a phase-noise profile for a command: a path as it is (str or
// os.PathLike), or the points (offsets in Hz and L(f) in dBc/Hz: a pair of
// sequences, or rows of two) written one point a line into `folder`, each
// number as its shortest text. TypeError for anything else.
std::string ProfileFile(const py::object& profile, const char* name, ScratchFolder& folder);

// `OPTION VALUE` added to a command's words, unless the value is None
// (the value's text as WordOf reads it).
void AddNumber(std::vector<std::string>& words, const char* option, const py::object& value,
               const char* name);

// A flag argument: True or False, TypeError for anything else.
bool FlagOf(const py::object& value, const char* name);

// `morva WORDS... --json` as Python values, or its refusal (ValueError)
// or run-time failure (DesignError) raised.
py::object JsonOfCommand(std::vector<std::string> words);

// The noise sources that `noise` and `tolerance` take, as their options:
// the two profiles (written into `folder` when given as points), the
// detector floor and the band, each left out when None.
void AddNoiseSources(std::vector<std::string>& words, const py::object& ref_noise,
                     const py::object& vco_noise, const py::object& floor,
                     const py::object& from_hz, const py::object& to_hz, ScratchFolder& folder);

// How many threads: every core for None, else a whole number from 1 to
// 1024 (TypeError or ValueError otherwise).
int ThreadsOf(const py::object& threads);

// Runs work(first, last) over [0, count) in blocks, on up to `threads`
// threads, the calling one among them: the workers kept for the process
// (platform/worker_pool.h), fewer where the system gives no more or the
// pool is busy with another caller. The blocks shrink towards the end, so that the threads finish
// at nearly the same time. The first exception a block raised (memory running out) is raised again
// once every thread has ended; the blocks after it are not run.
template <typename Work>
void InBlocks(py::ssize_t count, int threads, const Work& work) {
  constexpr py::ssize_t kBlock = 2048;
  constexpr py::ssize_t kLeast = 256;
  const py::ssize_t blocks = (count + kBlock - 1) / kBlock;
  threads = static_cast<int>(std::clamp<py::ssize_t>(threads, 1, std::max<py::ssize_t>(blocks, 1)));
  std::atomic<py::ssize_t> next = 0;
  std::exception_ptr failure;
  std::mutex noting;
  const auto run = [&](int) {
    try {
      py::ssize_t from = next.load();
      while (true) {
        py::ssize_t size = 0;
        do {
          if (from >= count) return;
          size = std::clamp<py::ssize_t>((count - from) / (4 * threads), kLeast, kBlock);
        } while (!next.compare_exchange_weak(from, from + size));
        work(from, std::min(count, from + size));
        from = next.load();
      }
    } catch (...) {
      next = count;
      const std::lock_guard lock(noting);
      if (!failure) failure = std::current_exception();
    }
  };
  WorkerPool::Shared().Run(threads, run);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace morva::python
