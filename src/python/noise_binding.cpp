// morva.jitter and morva.noise: the noise commands themselves, run with the
// words of the call, their JSON handed back with the output's points as
// arrays. A profile may be a file or arrays, which go to a file of their
// own for the command to read.

#include <pybind11/numpy.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "python/batch_words.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

namespace morva::python {

namespace {

void AddNumber(std::vector<std::string>& words, const char* option, const py::object& value,
               const char* name) {
  if (value.is_none()) return;
  words.push_back(option);
  words.push_back(WordOf(value, name));
}

bool FlagOf(const py::object& value, const char* name) {
  if (!PyBool_Check(value.ptr())) throw py::type_error(std::string(name) + " wants True or False");
  return value.ptr() == Py_True;
}

// `morva WORDS... --json` as Python values, or its refusal or failure
// raised.
py::object JsonOfCommand(std::vector<std::string> words) {
  words.push_back("--json");
  const CommandResult result = RunCommand(words);
  if (result.status == 2) RaiseValueError(result.problem);
  if (result.status == 3) RaiseDesignError(result.error_code);
  if (result.status != 0) RaiseValueError(result.problem);
  return PythonOf(nlohmann::ordered_json::parse(result.output));
}

// The points of the output, a list of objects of numbers, as one float32
// array of each name (NaN for a null).
py::dict ColumnsOf(const py::list& points) {
  py::dict columns;
  std::vector<std::string> names;
  if (points.size() > 0) {
    for (const auto& [key, value] : py::cast<py::dict>(points[0])) {
      names.push_back(py::cast<std::string>(key));
    }
  }
  const auto count = static_cast<py::ssize_t>(points.size());
  for (const std::string& name : names) {
    py::array_t<float> column(count);
    float* out = column.mutable_data();
    const py::str key(name);
    for (py::ssize_t i = 0; i < count; ++i) {
      const py::object value = py::cast<py::dict>(points[static_cast<std::size_t>(i)])[key];
      out[i] = value.is_none() ? std::numeric_limits<float>::quiet_NaN()
                               : static_cast<float>(value.cast<double>());
    }
    columns[key] = column;
  }
  return columns;
}

py::object Jitter(const py::object& profile, const py::object& carrier, const py::object& from_hz,
                  const py::object& to_hz) {
  ScratchFolder folder;
  std::vector<std::string> words = {"jitter", "--profile", ProfileFile(profile, "profile", folder)};
  AddNumber(words, "--carrier", carrier, "carrier");
  AddNumber(words, "--from", from_hz, "from_hz");
  AddNumber(words, "--to", to_hz, "to_hz");
  return JsonOfCommand(words);
}

py::object Noise(const py::object& design, const py::object& ref_noise, const py::object& vco_noise,
                 const py::object& floor, const py::object& from_hz, const py::object& to_hz,
                 const py::object& optimum, const py::object& adjust_gains) {
  const bool search = FlagOf(optimum, "optimum");
  const bool adjust = FlagOf(adjust_gains, "adjust_gains");
  ScratchFolder folder;
  std::vector<std::string> words = {"noise"};
  const std::vector<std::string> design_words =
      DesignWordsOf(design, search ? DesignRoad::Synthesize : DesignRoad::Analyze);
  words.insert(words.end(), design_words.begin(), design_words.end());
  if (!ref_noise.is_none()) {
    words.insert(words.end(), {"--ref-noise", ProfileFile(ref_noise, "ref_noise", folder)});
  }
  if (!vco_noise.is_none()) {
    words.insert(words.end(), {"--vco-noise", ProfileFile(vco_noise, "vco_noise", folder)});
  }
  AddNumber(words, "--floor", floor, "floor");
  AddNumber(words, "--from", from_hz, "from_hz");
  AddNumber(words, "--to", to_hz, "to_hz");
  if (search) words.push_back("--optimum");
  if (adjust) words.push_back("--adjust-gains");
  py::dict result = JsonOfCommand(words);
  for (const char* part : {"output"}) {
    if (result.contains(part) && py::isinstance<py::list>(result[part])) {
      result[part] = ColumnsOf(result[part]);
    }
  }
  if (result.contains("optimum") && py::isinstance<py::dict>(result["optimum"])) {
    py::dict best = result["optimum"];
    if (best.contains("output") && py::isinstance<py::list>(best["output"])) {
      best["output"] = ColumnsOf(best["output"]);
    }
  }
  return result;
}

}  // namespace

void AddNoise(py::module_& m) {
  m.def("jitter", &Jitter, py::arg("profile"), py::kw_only(), py::arg("carrier") = py::none(),
        py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(), JitterDoc());
  m.def("noise", &Noise, py::arg("design"), py::kw_only(), py::arg("ref_noise") = py::none(),
        py::arg("vco_noise") = py::none(), py::arg("floor") = py::none(),
        py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(), py::arg("optimum") = false,
        py::arg("adjust_gains") = false, NoiseDoc());
}

}  // namespace morva::python
