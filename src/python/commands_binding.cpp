// morva.synthesize and morva.tolerance: the batch commands themselves, run
// with the words of the call, their JSON handed back as Python values.

#include <pybind11/numpy.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/engine_options.h"
#include "design/figures.h"
#include "plots/tolerance_spread.h"
#include "python/batch_words.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

namespace morva::python {

namespace {

// Adds the option and its text as two words, so series='E24' becomes "--series", "E24". None adds
// nothing, and an object that is not a str raises TypeError under the argument's Python name
// before any command runs. The text itself is not checked here.
void AddWord(std::vector<std::string>& words, const char* option, const py::object& value,
             const char* name) {
  if (value.is_none()) return;
  if (!PyUnicode_Check(value.ptr())) throw py::type_error(std::string(name) + " wants a str");
  words.push_back(option);
  words.push_back(value.cast<std::string>());
}

// Only turns the keyword arguments into the words of `morva synthesize`. Each name is paired with
// its option by hand, underscores becoming hyphens: c_series goes with --c-series.
py::object Synthesize(const py::object& loop, const py::object& detector, const py::object& bw,
                      const py::object& df, const py::object& kv, const py::object& kd,
                      const py::object& ka, const py::object& ko, const py::object& n,
                      const py::object& fr, const py::object& r2, const py::object& adjust_gains,
                      const py::object& series, const py::object& c_series) {
  std::vector<std::string> words = {"synthesize", "--loop", LoopWordOf(loop)};
  AddNumber(words, "--detector", detector, "detector");
  AddNumber(words, "--bw", bw, "bw");
  AddNumber(words, "--df", df, "df");
  AddNumber(words, "--kv", kv, "kv");
  AddNumber(words, "--kd", kd, "kd");
  AddNumber(words, "--ka", ka, "ka");
  AddNumber(words, "--ko", ko, "ko");
  AddNumber(words, "--n", n, "n");
  AddNumber(words, "--fr", fr, "fr");
  AddNumber(words, "--r2", r2, "r2");
  if (FlagOf(adjust_gains, "adjust_gains")) words.push_back("--adjust-gains");
  AddWord(words, "--series", series, "series");
  AddWord(words, "--c-series", c_series, "c_series");
  return JsonOfCommand(words);
}

// Every drawn design of a spread, as the spread draws and analyses them
// (plots/tolerance_spread.h): the parts (KV in Hz/V), the figures of the
// spread (NaN where not analysed), whether the design's figures enter the
// spread, and its run-time error.
py::dict RawSamples(const DesignRecord& inputs, const Tolerances& t, long long samples,
                    std::uint64_t seed) {
  // Declared outside the block so that the draws outlive it: the arrays below are Python objects
  // and may be made only with the interpreter lock held.
  SpreadDesigns designs;
  {
    const Unlocked unlocked;
    designs = DrawSpreadDesigns(inputs, t, samples, seed);
  }
  const auto count = static_cast<py::ssize_t>(designs.outcomes.size());
  // The length of the copy comes from the vector and that of the array from count, so each column
  // must hold one value per outcome.
  const auto array_of = [count](const std::vector<float>& values) {
    py::array_t<float> array(count);
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
  };
  py::dict raw;
  // The names follow the order of designs.parts, and the test p == 3 relies on KV standing fourth.
  const char* parts[] = {"R1", "C1", "R2", "KV", "KD"};
  for (std::size_t p = 0; p < std::size(parts); ++p) {
    std::vector<float>& values = designs.parts[p];
    if (p == 3) {
      // KV as it is typed, in Hz/V.
      DesignRecord r;
      // Converted in place through a scratch record, since TypedValue reads KV from a
      // DesignRecord.
      for (float& kv : values) {
        r.KV = kv;
        kv = TypedValue(r, FigureId::KV);
      }
    }
    raw[py::str(parts[p])] = array_of(values);
  }
  for (int f = 0; f < kSpreadFigures; ++f) {
    const FigureInfo& figure = FigureEntry(SpreadFigureId(static_cast<SpreadFigure>(f)));
    raw[py::str(std::string(figure.name))] = array_of(designs.figures[static_cast<std::size_t>(f)]);
  }
  py::array_t<bool> passed(count);
  py::array_t<std::int32_t> errors(count);
  for (py::ssize_t i = 0; i < count; ++i) {
    // One code feeds both arrays: kDesignAnalysed sets passed, a positive code is kept as the
    // error number, and a code that is neither leaves false and 0.
    const int outcome = designs.outcomes[static_cast<std::size_t>(i)];
    passed.mutable_data()[i] = outcome == kDesignAnalysed;
    errors.mutable_data()[i] = outcome > 0 ? outcome : 0;
  }
  raw["passed"] = passed;
  raw["error"] = errors;
  return raw;
}

py::object Tolerance(const py::object& design, const py::object& r_tol, const py::object& c_tol,
                     const py::object& kv_tol, const py::object& kd_tol, const py::object& samples,
                     const py::object& seed, const py::object& threads, const py::object& raw,
                     const py::object& ref_noise, const py::object& vco_noise,
                     const py::object& floor, const py::object& from_hz, const py::object& to_hz) {
  const DesignArguments d = DesignOf(design);
  std::vector<std::string> words = {"tolerance"};
  words.insert(words.end(), d.words.begin(), d.words.end());
  AddNumber(words, "--r-tol", r_tol, "r_tol");
  AddNumber(words, "--c-tol", c_tol, "c_tol");
  AddNumber(words, "--kv-tol", kv_tol, "kv_tol");
  AddNumber(words, "--kd-tol", kd_tol, "kd_tol");
  AddNumber(words, "--samples", samples, "samples");
  AddNumber(words, "--seed", seed, "seed");
  AddNumber(words, "--threads", threads, "threads");
  // Lives to the end of the function, so it is still there when JsonOfCommand runs the words that
  // AddNoiseSources built with it.
  ScratchFolder folder;
  AddNoiseSources(words, ref_noise, vco_noise, floor, from_hz, to_hz, folder);
  const bool want_raw = FlagOf(raw, "raw");
  py::object json = JsonOfCommand(words);
  if (!want_raw) return json;
  py::dict result = json;

  // The command took every word: read them as it did.
  const auto number = [&](const char* option, double otherwise) {
    // The word after the option is its value, so the search stops one short of the end.
    // ParseNumber's optional is used untested because the command has already read the same word.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == option) return *ParseNumber(words[i + 1]);
    }
    return otherwise;
  };
  DesignRecord inputs;
  StoreInputs(d.options, inputs);
  const Tolerances t{number("--r-tol", 0), number("--c-tol", 0), number("--kv-tol", 0),
                     number("--kd-tol", 0)};
  // Not read through number(), whose double holds every whole number only up to 2^53: seed
  // 9007199254740993 would come back as 9007199254740992.
  long long seed_value = 1;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "--seed") seed_value = std::stoll(words[i + 1]);
  }
  // The designs are drawn a second time here, so the fallbacks (10000 samples, seed 1, tolerances
  // of 0) must equal the command's own defaults, or the arrays would not belong to the spread in
  // the JSON. The noise words are not passed on, hence no jitter among them.
  result["raw"] = RawSamples(inputs, t, static_cast<long long>(number("--samples", 10000)),
                             static_cast<std::uint64_t>(seed_value));
  return result;
}

}  // namespace

void AddCommands(py::module_& m) {
  // pybind11 ties these entries to the C++ parameters by position, so both lists must keep the
  // same order. A None default lets the command refuse a missing value in its own words.
  m.def("synthesize", &Synthesize, py::kw_only(), py::arg("loop") = "active",
        py::arg("detector") = 1, py::arg("bw") = py::none(), py::arg("df") = py::none(),
        py::arg("kv") = py::none(), py::arg("kd") = py::none(), py::arg("ka") = py::none(),
        py::arg("ko") = py::none(), py::arg("n") = py::none(), py::arg("fr") = py::none(),
        py::arg("r2") = py::none(), py::arg("adjust_gains") = false, py::arg("series") = py::none(),
        py::arg("c_series") = py::none(), SynthesizeDoc());
  m.def("tolerance", &Tolerance, py::arg("design"), py::kw_only(), py::arg("r_tol") = py::none(),
        py::arg("c_tol") = py::none(), py::arg("kv_tol") = py::none(),
        py::arg("kd_tol") = py::none(), py::arg("samples") = py::none(),
        py::arg("seed") = py::none(), py::arg("threads") = py::none(), py::arg("raw") = false,
        py::arg("ref_noise") = py::none(), py::arg("vco_noise") = py::none(),
        py::arg("floor") = py::none(), py::arg("from_hz") = py::none(),
        py::arg("to_hz") = py::none(), ToleranceDoc());
}

}  // namespace morva::python
