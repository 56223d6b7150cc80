// morva.jitter, morva.noise and morva.acquire: the commands themselves, run
// with the words of the call, their JSON handed back with their series as
// arrays. A profile may be a file or arrays, which go to a file of their
// own for the command to read.

#include <pybind11/numpy.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_command.h"
#include "python/batch_words.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

namespace morva::python {

namespace {

// The points of the output, a list of objects of numbers, as one float32
// array of each name (NaN for a null).
py::dict ColumnsOf(const py::list& points) {
  // The names come from the first point alone, so later points must have the same keys; an extra
  // key in one of them is ignored. An empty list gives an empty dict. For example [{"a": 1, "b":
  // null}, {"a": 2, "b": 3}] gives a = [1, 2] and b = [NaN, 3].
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

// The columns of a table as the commands write it (comment lines with "#",
// a line of names, lines of numbers) as float32 arrays under their names.
py::dict ArraysOfTable(const std::filesystem::path& file) {
  // A file that cannot be opened yields no lines, and the result is then an empty dict.
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  std::vector<std::vector<float>> columns;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    // The first line that is neither empty nor a comment gives the names and fixes the number of
    // columns for the rest of the table.
    if (names.empty()) {
      names = cells;
      columns.resize(names.size());
      continue;
    }
    // Walks the columns and not the cells, so that the arrays stay equally long. Under the names
    // a,b,c the line "1,2" puts NaN in c; cells beyond the last name are dropped, and text that is
    // no number also becomes NaN.
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::optional<double> value =
          c < cells.size() ? ParseNumber(cells[c]) : std::optional<double>{};
      columns[c].push_back(value ? static_cast<float>(*value)
                                 : std::numeric_limits<float>::quiet_NaN());
    }
  }
  py::dict out;
  for (std::size_t c = 0; c < names.size(); ++c) {
    py::array_t<float> array(static_cast<py::ssize_t>(columns[c].size()));
    std::copy(columns[c].begin(), columns[c].end(), array.mutable_data());
    // Should a name occur twice, the later column replaces the earlier one under that key.
    out[py::str(names[c])] = array;
  }
  return out;
}

// The command delivers its result in two parts: the figures come back as JSON, and the series goes
// into a table that is read afterwards and added under "series".
py::object Acquire(const py::object& design, const py::object& offset, const py::object& phase,
                   const py::object& duration, const py::object& vmin, const py::object& vmax,
                   const py::object& limits) {
  // The flag is checked before anything else, so a wrong type raises before a folder is made or a
  // command is run.
  const bool search = FlagOf(limits, "limits");
  std::vector<std::string> words = {"acquire"};
  const std::vector<std::string> design_words = DesignWordsOf(design, DesignRoad::Analyze);
  words.insert(words.end(), design_words.begin(), design_words.end());
  AddNumber(words, "--offset", offset, "offset");
  AddNumber(words, "--phase", phase, "phase");
  AddNumber(words, "--duration", duration, "duration");
  AddNumber(words, "--vmin", vmin, "vmin");
  AddNumber(words, "--vmax", vmax, "vmax");
  if (search) words.push_back("--limits");
  // The run's series, as the command writes its table.
  ScratchFolder folder;
  // File makes the folder and gives a path in it; the table itself is left for the command to
  // write.
  const std::filesystem::path table = folder.File("series.csv");
  words.insert(words.end(), {"-o", table.string()});
  py::dict result = JsonOfCommand(words);
  // The table must be read here, after the command has ended and before `folder` goes out of scope
  // and takes the file with it.
  result["series"] = ArraysOfTable(table);
  return result;
}

py::object Jitter(const py::object& profile, const py::object& carrier, const py::object& from_hz,
                  const py::object& to_hz) {
  // Declared at function level so that a profile written from arrays still exists while
  // JsonOfCommand runs; it is removed on return and also when an exception leaves the function.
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
  // The search for an optimum starts from the wanted loop, so the design is then read by the keys
  // of synthesize (bw, df) and not by the components r1, c1. A mapping that holds both kinds of
  // key serves either way, as the keys of the other kind are passed over.
  const std::vector<std::string> design_words =
      DesignWordsOf(design, search ? DesignRoad::Synthesize : DesignRoad::Analyze);
  words.insert(words.end(), design_words.begin(), design_words.end());
  AddNoiseSources(words, ref_noise, vco_noise, floor, from_hz, to_hz, folder);
  if (search) words.push_back("--optimum");
  if (adjust) words.push_back("--adjust-gains");
  py::dict result = JsonOfCommand(words);
  for (const char* part : {"output"}) {
    // The type test leaves a missing or null output as the command gave it.
    if (result.contains(part) && py::isinstance<py::list>(result[part])) {
      result[part] = ColumnsOf(result[part]);
    }
  }
  if (result.contains("optimum") && py::isinstance<py::dict>(result["optimum"])) {
    // `best` refers to the same dict that the result holds, so replacing its output here changes
    // the result without storing it back.
    py::dict best = result["optimum"];
    if (best.contains("output") && py::isinstance<py::list>(best["output"])) {
      best["output"] = ColumnsOf(best["output"]);
    }
  }
  return result;
}

}  // namespace

// An option left at None adds no words to the command, so what applies then is decided by the
// command and not here. Arguments after the first must be given by keyword.
void AddNoise(py::module_& m) {
  m.def("acquire", &Acquire, py::arg("design"), py::kw_only(), py::arg("offset") = py::none(),
        py::arg("phase") = py::none(), py::arg("duration") = py::none(),
        py::arg("vmin") = py::none(), py::arg("vmax") = py::none(), py::arg("limits") = false,
        AcquireDoc());
  m.def("jitter", &Jitter, py::arg("profile"), py::kw_only(), py::arg("carrier") = py::none(),
        py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(), JitterDoc());
  m.def("noise", &Noise, py::arg("design"), py::kw_only(), py::arg("ref_noise") = py::none(),
        py::arg("vco_noise") = py::none(), py::arg("floor") = py::none(),
        py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(), py::arg("optimum") = false,
        py::arg("adjust_gains") = false, NoiseDoc());
}

}  // namespace morva::python
