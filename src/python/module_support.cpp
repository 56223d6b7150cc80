/*
 * Turns Python arguments into the words of a batch command and brings its outcome back as Python
 * values or exceptions. A design mapping becomes option words through the key tables, single
 * numbers go through WordOf, and profiles given as points become files in a scratch folder whose
 * paths join the words. JsonOfCommand runs the finished words and sorts the exit status into a
 * value, ValueError or DesignError. The exception class is shared state: MakeDesignError must have
 * run before a run-time failure can be raised. A scratch folder must live until the command has
 * read its files.
 */
#include "python/module_support.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <system_error>
#include <thread>

#include "cli/batch_command.h"
#include "cli/engine_errors.h"
#include "platform/run_error.h"
#include "python/batch_words.h"

namespace morva::python {

namespace {

// Null until MakeDesignError has run. The reference held here is not given back, so the class
// stays valid for later raises.
PyObject* design_error = nullptr;  // the class, kept by the module

// The analyze options of a design, each under its two names.
struct DesignKey {
  const char* keyword;  // as analyze takes it
  const char* result;   // as its result names it
  const char* option;
};
// The order of the rows is the order of the words on the command line.
constexpr DesignKey kDesignKeys[] = {
    {"detector", "detector", "--detector"},
    {"r1", "R1", "--r1"},
    {"c1", "C1", "--c1"},
    {"r2", "R2", "--r2"},
    {"kv", "KV", "--kv"},
    {"kd", "KD", "--kd"},
    {"ka", "KA", "--ka"},
    {"ko", "KO", "--ko"},
    {"n", "N", "--n"},
    {"fr", "FR", "--fr"},
};
// The options of synthesize: the wanted loop, the gains, R2.
constexpr DesignKey kWantedKeys[] = {
    {"detector", "detector", "--detector"},
    {"bw", "BW", "--bw"},
    {"df", "DF", "--df"},
    {"kv", "KV", "--kv"},
    {"kd", "KD", "--kd"},
    {"ka", "KA", "--ka"},
    {"ko", "KO", "--ko"},
    {"n", "N", "--n"},
    {"fr", "FR", "--fr"},
    {"r2", "R2", "--r2"},
};

}  // namespace

void MakeDesignError(py::module_& module) {
  design_error = PyErr_NewExceptionWithDoc(
      "morva.DesignError",
      "A run-time failure of the engine, as the program's error screen shows it.\n\n"
      "str(error) is the batch command's line \"morva: error N: MESSAGE\"; .code is\n"
      "the error's number N (5 illegal function call, 6 overflow, 11 division by\n"
      "zero, ...) and .message the error screen's message.",
      PyExc_Exception, nullptr);
  if (design_error == nullptr) throw py::error_already_set();
  // add_object takes a reference of its own for the module, so the one in design_error remains
  // ours.
  module.add_object("DesignError", py::handle(design_error));
}

// The instance is built by hand because .code and .message must be set on it before it is raised.
// PyErr_SetObject makes it the pending Python error, which error_already_set then picks up and
// carries through the C++ frames.
void RaiseDesignError(int code) {
  const py::object type = py::reinterpret_borrow<py::object>(design_error);
  py::object error = type(BatchErrorLine(code));
  std::string message(ErrorMessage(code));
  // Blanks are cut at both ends. A message of blanks alone becomes empty: the first erase clears
  // it, and npos + 1 wraps to 0 in the second.
  message.erase(0, message.find_first_not_of(' '));
  message.erase(message.find_last_not_of(' ') + 1);
  error.attr("code") = code;
  error.attr("message") = message;
  PyErr_SetObject(design_error, error.ptr());
  throw py::error_already_set();
}

void RaiseValueError(const std::string& line) {
  throw py::value_error(line);
}

// Recurses through arrays and objects. The JSON type keeps its keys in the order they were
// written, and the dict takes them in that order.
py::object PythonOf(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
      return py::none();
    case Type::boolean:
      return py::bool_(value.get<bool>());
    case Type::number_integer:
      return py::int_(value.get<std::int64_t>());
    // Unsigned values are read apart from signed ones, so that a number above the signed 64-bit
    // maximum keeps its value.
    case Type::number_unsigned:
      return py::int_(value.get<std::uint64_t>());
    case Type::number_float:
      return py::float_(value.get<double>());
    case Type::string:
      return py::str(value.get_ref<const std::string&>());
    case Type::array: {
      py::list list;
      for (const auto& item : value) list.append(PythonOf(item));
      return list;
    }
    case Type::object: {
      py::dict dict;
      for (const auto& [key, item] : value.items()) dict[py::str(key)] = PythonOf(item);
      return dict;
    }
    default:
      return py::none();
  }
}

ScratchFolder::~ScratchFolder() {
  // With an error code remove_all reports a failed removal there instead of throwing, which a
  // destructor must not do. An empty path means that no folder was made.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::File(const char* name) {
  if (path_.empty()) {
    // mkdtemp overwrites the six X in place, so it needs a writable string. path_ is set after it
    // succeeds, which leaves the destructor nothing to remove when it fails.
    std::string pattern = (std::filesystem::temp_directory_path() / "morva-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw py::value_error("no folder for a profile in the temporary folder");
    }
    path_ = pattern;
  }
  return path_ / name;
}

std::string ProfileFile(const py::object& profile, const char* name, ScratchFolder& folder) {
  if (PyUnicode_Check(profile.ptr())) return profile.cast<std::string>();
  if (py::hasattr(profile, "__fspath__")) {
    return py::str(py::module_::import("os").attr("fspath")(profile));
  }
  // ensure gives an empty array object, with the Python error cleared, when the value cannot be
  // converted, so that test has to come before the shape is read.
  auto points = py::array_t<double, py::array::forcecast | py::array::c_style>::ensure(profile);
  if (!points || points.ndim() != 2 || (points.shape(0) != 2 && points.shape(1) != 2)) {
    throw py::type_error(std::string(name) +
                         " wants a file name, or offsets and levels: two sequences or rows of "
                         "two numbers");
  }
  // Rows of two, unless it is two rows of many.
  const bool rows = points.shape(1) == 2;
  // A shape of 2 by 5 gives five points, point i being column i. A 2 by 2 array is read as rows:
  // [[1, 2], [3, 4]] means offset 1 with level 2, then offset 3 with level 4.
  const py::ssize_t count = rows ? points.shape(0) : points.shape(1);
  const auto at = [&](py::ssize_t point, py::ssize_t column) {
    return rows ? points.at(point, column) : points.at(column, point);
  };
  // The argument's name is the file's name, so two profiles in one folder need different names or
  // the second overwrites the first.
  const std::filesystem::path file = folder.File(name);
  std::ofstream out(file);
  for (py::ssize_t i = 0; i < count; ++i) {
    out << NumberWord(at(i, 0)) << ", " << NumberWord(at(i, 1)) << "\n";
  }
  if (!out) throw py::value_error(std::string("cannot write the profile ") + name);
  return file.string();
}

int ThreadsOf(const py::object& threads) {
  if (threads.is_none()) {
    // hardware_concurrency may give 0 when the count is unknown; the clamp makes that one thread.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 1024u));
  }
  // A Python bool is also an int, so without the second test True would pass as one thread.
  if (!PyLong_Check(threads.ptr()) || PyBool_Check(threads.ptr())) {
    throw py::type_error("threads wants a whole number from 1 to 1024, or None for every core");
  }
  int overflow = 0;
  // An integer too large for long long sets the overflow flag instead of raising, so 2**70 gets
  // the same ValueError as 1025.
  const long long n = PyLong_AsLongLongAndOverflow(threads.ptr(), &overflow);
  if (overflow != 0 || n < 1 || n > 1024)
    throw py::value_error("threads wants a whole number from 1 to 1024");
  return static_cast<int>(n);
}

std::optional<double> SingleNumber(py::handle value, const char* name) {
  PyObject* o = value.ptr();
  if (PyFloat_Check(o)) return PyFloat_AS_DOUBLE(o);
  if (PyLong_Check(o)) {
    const double v = PyLong_AsDouble(o);
    // -1.0 is both a possible value and the error mark; the pending error tells them apart. An int
    // beyond the range of a double leaves here as OverflowError.
    if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return v;
  }
  if (PyList_Check(o) || PyTuple_Check(o)) return std::nullopt;
  // Strings are refused before PyNumber_Float, which would read the text "3" as 3.0.
  if (PyUnicode_Check(o) || PyBytes_Check(o)) {
    throw py::type_error(std::string(name) + " wants a number or an array of numbers, not a str");
  }
  // A zero-dimensional array has ndim 0 and goes on to be converted as one number; from one
  // dimension up the value counts as an array.
  if (PyObject_HasAttrString(o, "ndim")) {
    const py::object ndim = value.attr("ndim");
    if (py::isinstance<py::int_>(ndim) && ndim.cast<long>() > 0) return std::nullopt;
  }
  PyObject* number = PyNumber_Float(o);
  if (number == nullptr) {
    // Python's own error is dropped in favour of one that names the argument.
    PyErr_Clear();
    throw py::type_error(std::string(name) + " wants a number or an array of numbers, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  const double v = PyFloat_AS_DOUBLE(number);
  Py_DECREF(number);
  return v;
}

std::string WordOf(py::handle value, const char* name) {
  // An int keeps its digits and is not rounded through a double, as one above 2**53 could be. A
  // bool goes through SingleNumber, since its str would be "True" and not a number.
  if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) return py::str(value);
  const std::optional<double> number = SingleNumber(value, name);
  if (!number) throw py::type_error(std::string(name) + " wants a single number here");
  return NumberWord(*number);
}

// Checks the type alone; which words are allowed is left to the command that gets them.
std::string LoopWordOf(py::handle value) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error("loop wants \"active\" or \"passive\"");
  }
  return value.cast<std::string>();
}

std::vector<std::string> DesignWordsOf(py::handle design, DesignRoad road) {
  // A str also passes PyMapping_Check, because it can be subscripted, and so is excluded by name.
  if (!PyMapping_Check(design.ptr()) || PyUnicode_Check(design.ptr())) {
    throw py::type_error(
        "design wants a mapping: the result of analyze or synthesize, or analyze's arguments");
  }
  const py::object mapping = py::reinterpret_borrow<py::object>(design);
  // The first name wins when both are present. A None under it falls through to the second name,
  // and None under both counts as not given.
  const auto find = [&](const char* a, const char* b) -> std::optional<py::object> {
    for (const char* key : {a, b}) {
      if (PyMapping_HasKeyString(mapping.ptr(), key)) {
        py::object item = mapping[py::str(key)];
        if (!item.is_none()) return item;
      }
    }
    return std::nullopt;
  };
  std::string loop = "active";
  if (const auto given = find("loop", "loop")) loop = LoopWordOf(*given);
  // The loop and its value must stay the first two words: DesignOf reads words[1] and starts its
  // pairs at index 2.
  std::vector<std::string> words = {"--loop", loop};
  const auto keys = road == DesignRoad::Analyze ? std::span<const DesignKey>(kDesignKeys)
                                                : std::span<const DesignKey>(kWantedKeys);
  // Keys that are absent add no words, apart from the detector. For example {"r1": 1000, "N": 10}
  // gives --loop active --detector 1 --r1 1000 --n 10.
  for (const DesignKey& key : keys) {
    if (const auto given = find(key.keyword, key.result)) {
      words.push_back(key.option);
      words.push_back(WordOf(*given, key.keyword));
    } else if (key.option == std::string_view("--detector")) {
      // As analyze and synthesize take it by default.
      words.insert(words.end(), {"--detector", "1"});
    }
  }
  return words;
}

DesignArguments DesignOf(py::handle design) {
  DesignArguments out;
  std::vector<std::string>& words = out.words;
  words = DesignWordsOf(design, DesignRoad::Analyze);
  const std::string loop = words[1];
  std::vector<std::string> command = {"analyze"};
  command.insert(command.end(), words.begin(), words.end());
  command.push_back("--json");
  // The check must come before the values are read below, where the result of ParseNumber is used
  // without a test.
  if (const auto refused = RefusalOf(command)) RaiseValueError(*refused);

  // Taken by the command: each word is a number it reads.
  EngineOptions& o = out.options;
  o.command = EngineCommand::Analyze;
  o.loop_type = loop == "passive" ? kPassiveLoop : kActiveLoop;
  // Words come in pairs of option and value after the loop. A field whose option is absent keeps
  // what EngineOptions gave it.
  for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
    const double value = *ParseNumber(words[i + 1]);
    const std::string& option = words[i];
    if (option == "--detector") o.detector_type = value;
    if (option == "--r1") o.R1 = value;
    if (option == "--c1") o.C1 = value;
    if (option == "--r2") o.R2 = value;
    if (option == "--kv") o.KV_hz_per_v = value;
    if (option == "--kd") o.KD = value;
    if (option == "--ka") o.KA = value;
    if (option == "--ko") o.KO = value;
    if (option == "--n") o.N = value;
    if (option == "--fr") o.FR = value;
  }
  return out;
}

void AddNumber(std::vector<std::string>& words, const char* option, const py::object& value,
               const char* name) {
  if (value.is_none()) return;
  words.push_back(option);
  words.push_back(WordOf(value, name));
}

bool FlagOf(const py::object& value, const char* name) {
  // The test is for Python's bool itself, so 0, 1 and other truthy values are refused.
  if (!PyBool_Check(value.ptr())) throw py::type_error(std::string(name) + " wants True or False");
  return value.ptr() == Py_True;
}

// The words are taken by value, so adding --json leaves the caller's list as it was.
py::object JsonOfCommand(std::vector<std::string> words) {
  words.push_back("--json");
  const CommandResult result = RunCommand(words);
  // Status 2 and any other failure but 3 carry their text in problem; status 3 carries an error
  // number instead.
  if (result.status == 2) RaiseValueError(result.problem);
  if (result.status == 3) RaiseDesignError(result.error_code);
  if (result.status != 0) RaiseValueError(result.problem);
  return PythonOf(nlohmann::ordered_json::parse(result.output));
}

// The words hold paths into `folder`, so the caller must keep it alive until the command has run.
void AddNoiseSources(std::vector<std::string>& words, const py::object& ref_noise,
                     const py::object& vco_noise, const py::object& floor,
                     const py::object& from_hz, const py::object& to_hz, ScratchFolder& folder) {
  if (!ref_noise.is_none()) {
    words.insert(words.end(), {"--ref-noise", ProfileFile(ref_noise, "ref_noise", folder)});
  }
  if (!vco_noise.is_none()) {
    words.insert(words.end(), {"--vco-noise", ProfileFile(vco_noise, "vco_noise", folder)});
  }
  AddNumber(words, "--floor", floor, "floor");
  AddNumber(words, "--from", from_hz, "from_hz");
  AddNumber(words, "--to", to_hz, "to_hz");
}

}  // namespace morva::python
