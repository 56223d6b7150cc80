// morva.analyze: the old design road of `morva analyze` for one design, or
// for every design of numpy arrays broadcast together, on every core.

#include <pybind11/numpy.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/engine_options.h"
#include "cli/engine_output.h"
#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/figures.h"
#include "design/typed_values.h"
#include "design/warnings.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"
#include "plots/design_runs.h"
#include "plots/response_model.h"
#include "plots/tolerance_spread.h"
#include "python/batch_words.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

namespace morva::python {

namespace {

// The number options of analyze, in the order the command line lists them.
struct NumberParam {
  const char* keyword;
  const char* option;
  double EngineOptions::*field;
  bool required;
};
constexpr NumberParam kParams[] = {
    {"detector", "--detector", &EngineOptions::detector_type, true},
    {"r1", "--r1", &EngineOptions::R1, true},
    {"c1", "--c1", &EngineOptions::C1, true},
    {"r2", "--r2", &EngineOptions::R2, true},
    {"kv", "--kv", &EngineOptions::KV_hz_per_v, true},
    {"kd", "--kd", &EngineOptions::KD, true},
    {"ka", "--ka", &EngineOptions::KA, true},
    {"ko", "--ko", &EngineOptions::KO, false},
    {"n", "--n", &EngineOptions::N, true},
    {"fr", "--fr", &EngineOptions::FR, true},
};
constexpr std::size_t kParamCount = std::size(kParams);
constexpr int kWarningCodes[] = {kLowMarginWarning, kHighMarginWarning, kPullInWarning};
constexpr std::size_t kWarningCount = std::size(kWarningCodes);

// One design's arguments: the loop code and the numbers, with which of them
// were given.
struct Element {
  float loop = kActiveLoop;
  double numbers[kParamCount] = {};
  bool given[kParamCount] = {};
};

EngineOptions OptionsOf(const Element& e) {
  EngineOptions o;
  o.command = EngineCommand::Analyze;
  o.loop_type = e.loop;
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (e.given[i]) o.*(kParams[i].field) = e.numbers[i];
  }
  return o;
}

// What the command's checks take: every number finite, the detector one of
// the six.
bool Acceptable(const Element& e) {
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (!e.given[i]) {
      if (kParams[i].required) return false;
      continue;
    }
    if (!std::isfinite(e.numbers[i])) return false;
  }
  const double d = e.numbers[0];
  return d >= 1 && d <= 6 && d == std::floor(d);
}

// The command's line for arguments its checks refuse.
[[noreturn]] void Refuse(const Element& e, std::optional<std::string> loop_word = std::nullopt) {
  std::vector<std::string> words = {"analyze", "--loop",
                                    loop_word                ? *loop_word
                                    : e.loop == kPassiveLoop ? "passive"
                                                             : "active"};
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (!e.given[i]) continue;
    words.push_back(kParams[i].option);
    words.push_back(NumberWord(e.numbers[i]));
  }
  words.push_back("--json");
  const std::optional<std::string> refused = RefusalOf(words);
  RaiseValueError(refused ? *refused : "morva analyze: these arguments are refused");
}

// One design down the old design road; the run-time error's number, 0 when
// none.
struct Outcome {
  int error = 0;
  DesignRecord record;
  DesignRun run;
};

void AnalyzeElement(const Element& e, Outcome& out) {
  out.record = DesignRecord{};
  out.error = 0;
  try {
    DesignFlags flags;
    StoreInputs(OptionsOf(e), out.record);
    out.run = RunOldDesign(out.record, flags);
  } catch (const RunError& failure) {
    out.error = failure.code;
  }
}

// The names of the result, made once and kept for the module's life.
struct Keys {
  std::vector<py::object> figures;  // in the catalogue's order
  py::object loop, detector, warnings, error, active, passive;
  std::vector<py::object> warning_texts;  // of kWarningCodes
};

const Keys& TheKeys() {
  static const Keys* keys = [] {
    auto* k = new Keys;
    const auto interned = [](std::string_view text) {
      return py::reinterpret_steal<py::object>(
          PyUnicode_InternFromString(std::string(text).c_str()));
    };
    for (const FigureInfo& f : FigureCatalogue()) k->figures.push_back(interned(f.name));
    k->loop = interned("loop");
    k->detector = interned("detector");
    k->warnings = interned("warnings");
    k->error = interned("error");
    k->active = interned("active");
    k->passive = interned("passive");
    for (int code : kWarningCodes) k->warning_texts.push_back(py::str(WarningText(code)));
    return k;
  }();
  return *keys;
}

std::size_t WarningIndex(int code) {
  for (std::size_t i = 0; i < kWarningCount; ++i) {
    if (kWarningCodes[i] == code) return i;
  }
  return 0;
}

void SetItem(py::dict& dict, const py::object& key, const py::handle value) {
  if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

py::dict SingleResult(const Outcome& o) {
  const Keys& k = TheKeys();
  const DesignRecord& r = o.record;
  py::dict d;
  SetItem(d, k.loop, r.loop_type == kPassiveLoop ? k.passive : k.active);
  SetItem(d, k.detector, py::int_(static_cast<int>(r.detector_type)));
  const bool known = KnownDetector(r.detector_type);
  const auto catalogue = FigureCatalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const FigureInfo& f = catalogue[i];
    if (IsComputed(f.id, o.run.figures_computed, known)) {
      SetItem(d, k.figures[i], py::float_(JsonNumber(TypedValue(r, f.id))));
    } else {
      SetItem(d, k.figures[i], py::none());
    }
  }
  py::list warnings;
  for (int code : o.run.warnings) warnings.append(k.warning_texts[WarningIndex(code)]);
  SetItem(d, k.warnings, warnings);
  return d;
}

// An argument over the broadcast shape: a constant, or an array of doubles
// read through its strides (0 along the axes it is broadcast over).
struct ArrayArgument {
  bool is_array = false;
  py::array_t<double> array;  // with is_array only
  double constant = 0;
  std::vector<py::ssize_t> strides;
};

// The arrays' common shape, as numpy broadcasts them.
std::vector<py::ssize_t> BroadcastShape(const std::vector<ArrayArgument*>& arrays) {
  py::list shapes;
  for (const ArrayArgument* a : arrays) shapes.append(a->array.attr("shape"));
  const py::object numpy = py::module_::import("numpy");
  const py::tuple shape = numpy.attr("broadcast_shapes")(*shapes);
  std::vector<py::ssize_t> out;
  for (const py::handle size : shape) out.push_back(size.cast<py::ssize_t>());
  return out;
}

void SetStrides(ArrayArgument& a, const std::vector<py::ssize_t>& shape) {
  const auto ndim = static_cast<py::ssize_t>(shape.size());
  a.strides.assign(shape.size(), 0);
  if (!a.is_array) return;
  const py::ssize_t own = a.array.ndim();
  for (py::ssize_t j = 0; j < ndim; ++j) {
    const py::ssize_t axis = j - (ndim - own);
    if (axis >= 0 && a.array.shape(axis) != 1) {
      a.strides[static_cast<std::size_t>(j)] = a.array.strides(axis);
    }
  }
}

// Walks the flat indices [first, last) of the broadcast shape in C order,
// keeping each argument's byte offset.
class Walker {
 public:
  Walker(const std::vector<py::ssize_t>& shape, const std::vector<ArrayArgument*>& args,
         py::ssize_t first)
      : shape_(shape), args_(args), index_(shape.size(), 0), offsets_(args.size(), 0) {
    py::ssize_t rest = first;
    for (std::size_t j = shape.size(); j-- > 0;) {
      index_[j] = rest % shape[j];
      rest /= shape[j];
    }
    for (std::size_t a = 0; a < args.size(); ++a) {
      for (std::size_t j = 0; j < shape.size(); ++j) offsets_[a] += index_[j] * args[a]->strides[j];
    }
  }
  double Value(std::size_t a) const {
    const ArrayArgument& arg = *args_[a];
    if (!arg.is_array) return arg.constant;
    return *reinterpret_cast<const double*>(reinterpret_cast<const char*>(arg.array.data()) +
                                            offsets_[a]);
  }
  void Next() {
    for (std::size_t j = shape_.size(); j-- > 0;) {
      ++index_[j];
      for (std::size_t a = 0; a < args_.size(); ++a) offsets_[a] += args_[a]->strides[j];
      if (index_[j] < shape_[j] || j == 0) return;
      for (std::size_t a = 0; a < args_.size(); ++a) {
        offsets_[a] -= args_[a]->strides[j] * shape_[j];
      }
      index_[j] = 0;
    }
  }

 private:
  const std::vector<py::ssize_t>& shape_;
  const std::vector<ArrayArgument*>& args_;
  std::vector<py::ssize_t> index_;
  std::vector<py::ssize_t> offsets_;
};

// The parts that may differ between the designs of the analysis's rows, in
// the order of RowParts: the argument each comes from and where the record
// holds it.
struct Part {
  std::size_t param;  // in kParams
  float DesignRecord::*member;
};
constexpr std::size_t ParamOf(double EngineOptions::*field) {
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (kParams[i].field == field) return i;
  }
  return kParamCount;
}
constexpr Part kParts[] = {
    {ParamOf(&EngineOptions::R1), &DesignRecord::R1},
    {ParamOf(&EngineOptions::C1), &DesignRecord::C1},
    {ParamOf(&EngineOptions::R2), &DesignRecord::R2},
    {ParamOf(&EngineOptions::KV_hz_per_v), &DesignRecord::KV},
    {ParamOf(&EngineOptions::KD), &DesignRecord::KD},
};
constexpr std::size_t kPartCount = std::size(kParts);
constexpr std::size_t kKVPart = 3;

// The part a figure of the catalogue is, kPartCount for any other figure.
std::size_t PartOf(float DesignRecord::*member) {
  for (std::size_t p = 0; p < kPartCount; ++p) {
    if (kParts[p].member == member) return p;
  }
  return kPartCount;
}

// Part p as StoreInputs stores the typed value (KV from Hz/V); raises
// RunError 6 where it does.
float StoredPart(std::size_t p, double typed) {
  const float stored = checked::Store(typed);
  return p == kKVPart ? KVFromTyped(stored) : stored;
}

// The values of array argument `a` at the flat indices [from, from + n) of
// the broadcast shape, in C order: the innermost axis run by run, the
// others carried between runs.
void Gather(const ArrayArgument& a, const std::vector<py::ssize_t>& shape, py::ssize_t from,
            std::size_t n, double* out) {
  const char* data = reinterpret_cast<const char*>(a.array.data());
  const auto read = [&](py::ssize_t offset) {
    double value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
  };
  if (shape.empty()) {
    for (std::size_t k = 0; k < n; ++k) out[k] = read(0);
    return;
  }
  const std::size_t last = shape.size() - 1;
  std::vector<py::ssize_t> index(shape.size(), 0);
  py::ssize_t offset = 0;
  py::ssize_t rest = from;
  for (std::size_t j = shape.size(); j-- > 0;) {
    index[j] = rest % shape[j];
    rest /= shape[j];
    offset += index[j] * a.strides[j];
  }
  const py::ssize_t step = a.strides[last];
  std::size_t k = 0;
  while (true) {
    const auto run =
        std::min<std::size_t>(n - k, static_cast<std::size_t>(shape[last] - index[last]));
    for (std::size_t r = 0; r < run; ++r, offset += step) out[k + r] = read(offset);
    k += run;
    if (k == n) return;
    offset -= step * shape[last];
    index[last] = 0;
    for (std::size_t j = last; j-- > 0;) {
      offset += a.strides[j];
      if (++index[j] < shape[j]) break;
      offset -= a.strides[j] * shape[j];
      index[j] = 0;
    }
  }
}

// The floats in their order as unsigned keys: -inf lowest, +inf highest
// (the NaNs outside them), so that a bisection can run over them.
std::uint32_t KeyOf(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}
float FloatOf(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x80000000u) != 0 ? key & 0x7FFFFFFFu : ~key);
}

// The least float from `low` up to `high` at which `reached` holds, for a
// test that fails below some value and holds from it on; +inf where it
// holds nowhere up to `high`.
template <typename Test>
float LeastReaching(float low, float high, const Test& reached) {
  if (reached(low)) return low;
  if (!reached(high)) return std::numeric_limits<float>::infinity();
  std::uint32_t below = KeyOf(low);
  std::uint32_t at = KeyOf(high);
  while (at - below > 1) {
    const std::uint32_t middle = below + (at - below) / 2;
    (reached(FloatOf(middle)) ? at : below) = middle;
  }
  return FloatOf(at);
}

// The gain-margin test of a row of designs as a comparison: MarginWarning
// warns of a margin below a limit (design/warnings.h), which is found once
// from it. A margin warns when it is below the limit of its code.
float MarginLimit(int code) {
  return LeastReaching(-std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::infinity(),
                       [code](float margin) { return !MarginWarning(code, margin).has_value(); });
}

// The first and last angular frequency of the sweep that the plot draws for
// a bandwidth (KeptSweepFrequencies of DecadeExponentOf), by comparisons for
// a row of bandwidths: the decade exponent counts the digits of the integer
// part, so it grows with a bandwidth that is not negative, and the least
// bandwidth of each exponent is found once from DecadeExponentOf itself.
class SweepWindows {
 public:
  SweepWindows() {
    for (int D = 1; D <= kLast + 1; ++D) {
      least_[static_cast<std::size_t>(D)] =
          LeastReaching(0.0f, std::numeric_limits<float>::max(),
                        [D](float bw) { return DecadeExponentOf(bw) >= D; });
    }
    for (int D = 1; D <= kLast; ++D) {
      const SweepFrequencies* kept = KeptSweepFrequencies(D);
      if (kept != nullptr)
        windows_[static_cast<std::size_t>(D)] = {kept->w.front(), kept->w.back()};
    }
  }

  // The window for bandwidth `bw`, or none where no table is kept for its
  // decade exponent.
  std::optional<std::pair<float, float>> Of(float bw) const {
    if (!(bw >= 0 && bw <= std::numeric_limits<float>::max())) return Asked(bw);
    int D = 0;
    for (int d = 1; d <= kLast + 1; ++d) D += bw >= least_[static_cast<std::size_t>(d)] ? 1 : 0;
    if (D < 1 || D > kLast) return Asked(bw);
    return windows_[static_cast<std::size_t>(D)];
  }

 private:
  static constexpr int kLast = 9;  // the highest exponent whose frequencies are kept
  static std::optional<std::pair<float, float>> Asked(float bw) {
    const SweepFrequencies* kept = KeptSweepFrequencies(DecadeExponentOf(bw));
    if (kept == nullptr) return std::nullopt;
    return std::pair{kept->w.front(), kept->w.back()};
  }
  std::array<float, kLast + 2> least_{};
  std::array<std::optional<std::pair<float, float>>, kLast + 1> windows_{};
};

py::tuple ShapeTuple(const std::vector<py::ssize_t>& shape) {
  py::tuple t(shape.size());
  for (std::size_t i = 0; i < shape.size(); ++i) t[i] = py::int_(shape[i]);
  return t;
}

// The block of an array analysis whose arrays have all gone, kept for the
// next (under the interpreter's lock).
SpreadWorkspace*& SpareWorkspace() {
  static SpreadWorkspace* spare = nullptr;
  return spare;
}

// Whether only R1, C1, R2, KV and KD differ between the designs, so that
// the rows of the tolerance spread can take them.
bool SharesAllButParts(const ArrayArgument& loop,
                       const std::array<ArrayArgument, kParamCount>& numbers) {
  if (loop.is_array) return false;
  for (std::size_t p = 0; p < kParamCount; ++p) {
    const auto field = kParams[p].field;
    const bool part = field == &EngineOptions::R1 || field == &EngineOptions::C1 ||
                      field == &EngineOptions::R2 || field == &EngineOptions::KV_hz_per_v ||
                      field == &EngineOptions::KD;
    if (numbers[p].is_array && !part) return false;
  }
  return true;
}

// The loop argument as codes: a str, or an array of them.
ArrayArgument LoopArgument(const py::object& loop, std::optional<std::string>& refused_word) {
  ArrayArgument out;
  if (PyUnicode_Check(loop.ptr())) {
    const std::string word = loop.cast<std::string>();
    if (word != "active" && word != "passive") refused_word = word;
    out.constant = word == "passive" ? kPassiveLoop : kActiveLoop;
    return out;
  }
  const py::object numpy = py::module_::import("numpy");
  const py::array given = numpy.attr("asarray")(loop);
  const char kind = given.dtype().kind();
  if (kind != 'U' && kind != 'O') {
    throw py::type_error("loop wants \"active\" or \"passive\", or an array of them");
  }
  py::array_t<double> codes(std::vector<py::ssize_t>(given.shape(), given.shape() + given.ndim()));
  double* code = codes.mutable_data();
  for (const py::handle item : given.attr("ravel")()) {
    if (!PyUnicode_Check(item.ptr())) {
      throw py::type_error("loop wants \"active\" or \"passive\", or an array of them");
    }
    const std::string word = item.cast<std::string>();
    if (word != "active" && word != "passive" && !refused_word) refused_word = word;
    *code++ = word == "passive" ? kPassiveLoop : kActiveLoop;
  }
  out.array = std::move(codes);
  out.is_array = true;
  return out;
}

py::object AnalyzeArrays(const py::object& loop, const std::array<py::object, kParamCount>& values,
                         const py::object& threads_given) {
  const int threads = ThreadsOf(threads_given);
  std::optional<std::string> refused_loop;
  ArrayArgument loop_arg = LoopArgument(loop, refused_loop);
  std::array<ArrayArgument, kParamCount> numbers;
  Element first;  // the constants, and the first element of each array
  first.loop = static_cast<float>(
      loop_arg.is_array && loop_arg.array.size() > 0 ? *loop_arg.array.data() : loop_arg.constant);
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (values[i].is_none()) continue;
    first.given[i] = true;
    if (const std::optional<double> single = SingleNumber(values[i], kParams[i].keyword)) {
      numbers[i].constant = *single;
    } else {
      auto array = py::array_t<double, py::array::forcecast>::ensure(values[i]);
      if (!array) {
        throw py::type_error(std::string(kParams[i].keyword) +
                             " wants a number or an array of numbers");
      }
      numbers[i].array = std::move(array);
      numbers[i].is_array = true;
    }
    first.numbers[i] = numbers[i].is_array
                           ? (numbers[i].array.size() > 0 ? *numbers[i].array.data() : 0)
                           : numbers[i].constant;
  }
  for (std::size_t i = 0; i < kParamCount; ++i) {
    if (kParams[i].required && !first.given[i]) Refuse(first);
  }
  if (refused_loop) Refuse(first, refused_loop);

  std::vector<ArrayArgument*> args = {&loop_arg};
  std::vector<ArrayArgument*> arrays;
  for (ArrayArgument& a : numbers) args.push_back(&a);
  for (ArrayArgument* a : args) {
    if (a->is_array) arrays.push_back(a);
  }
  const std::vector<py::ssize_t> shape = BroadcastShape(arrays);
  for (ArrayArgument* a : args) SetStrides(*a, shape);
  py::ssize_t count = 1;
  for (py::ssize_t size : shape) count *= size;

  const auto catalogue = FigureCatalogue();
  const std::size_t figure_count = catalogue.size();
  const auto size = static_cast<std::size_t>(count);
  // Every result in one block of memory, in pages of 2 MiB where it is
  // large (the spread's workspace), which the arrays keep until the last of
  // them goes: the figures and the detector types a float each, the errors
  // an int32 each and the four flags a byte each, 136 bytes a design. A
  // million designs then fault in a few dozen pages instead of thirty
  // thousand, and none at all where the last result was let go.
  SpreadWorkspace* workspace = std::exchange(SpareWorkspace(), nullptr);
  if (workspace == nullptr) workspace = new SpreadWorkspace;
  const py::capsule owner(workspace, [](void* kept) {
    // The last block let go is kept for the next analysis, whose pages are
    // then already there.
    auto* done = static_cast<SpreadWorkspace*>(kept);
    if (SpareWorkspace() == nullptr) {
      SpareWorkspace() = done;
    } else {
      delete done;
    }
  });
  float* block = workspace->Values((figure_count + 3) * size);
  std::vector<py::array_t<float>> figures;
  for (std::size_t i = 0; i < figure_count; ++i) {
    figures.emplace_back(shape, block + i * size, owner);
  }
  py::array_t<float> detectors(shape, block + figure_count * size, owner);
  py::array_t<std::int32_t> errors(
      shape, reinterpret_cast<std::int32_t*>(block + (figure_count + 1) * size), owner);
  bool* flags = reinterpret_cast<bool*>(block + (figure_count + 2) * size);
  py::array_t<bool> passive(shape, flags, owner);
  std::vector<py::array_t<bool>> warnings;
  for (std::size_t i = 0; i < kWarningCount; ++i) {
    warnings.emplace_back(shape, flags + (i + 1) * size, owner);
  }
  std::vector<float*> figure_out;
  for (auto& f : figures) figure_out.push_back(f.mutable_data());
  std::vector<bool*> warning_out;
  for (auto& w : warnings) warning_out.push_back(w.mutable_data());
  float* detector_out = detectors.mutable_data();
  std::int32_t* error_out = errors.mutable_data();
  bool* passive_out = passive.mutable_data();

  // The catalogue's answers, looked up once: which figures a run computed
  // (by whether it computed the figures and knows the detector), and where
  // the record holds each.
  using Computed = std::vector<bool>;
  Computed which[2][2];
  for (int figures_computed = 0; figures_computed < 2; ++figures_computed) {
    for (int known = 0; known < 2; ++known) {
      for (const FigureInfo& f : catalogue) {
        which[figures_computed][known].push_back(IsComputed(f.id, figures_computed, known));
      }
    }
  }
  std::vector<float DesignRecord::*> members;
  for (const FigureInfo& f : catalogue) members.push_back(f.member);
  const auto kv_index = static_cast<std::size_t>(FigureId::KV);

  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  std::atomic<py::ssize_t> first_refused = count;
  const auto note_refused = [&](py::ssize_t i) {
    py::ssize_t seen = first_refused.load();
    while (i < seen && !first_refused.compare_exchange_weak(seen, i)) {
    }
    for (float* f : figure_out) f[i] = kNone;
  };
  // Reads element i's arguments (the walker at i), writes what every road
  // writes, and tells whether the command takes them.
  const auto take = [&](Walker& walk, py::ssize_t i, Element& e) {
    e.loop = static_cast<float>(walk.Value(0));
    for (std::size_t p = 0; p < kParamCount; ++p) e.numbers[p] = walk.Value(p + 1);
    passive_out[i] = e.loop == kPassiveLoop;
    detector_out[i] = static_cast<float>(e.numbers[0]);
    for (std::size_t w = 0; w < kWarningCount; ++w) warning_out[w][i] = false;
    error_out[i] = 0;
    if (Acceptable(e)) return true;
    note_refused(i);
    return false;
  };
  // Element i down the old design road, alone.
  const auto alone = [&](py::ssize_t i, const Element& e, Outcome& o) {
    AnalyzeElement(e, o);
    error_out[i] = o.error;
    const Computed& computed = which[o.run.figures_computed][KnownDetector(o.record.detector_type)];
    for (std::size_t f = 0; f < figure_count; ++f) {
      figure_out[f][i] =
          o.error == 0 && computed[f]
              ? (f == kv_index ? TypedValue(o.record, FigureId::KV) : o.record.*members[f])
              : kNone;
    }
    if (o.error == 0) {
      for (int code : o.run.warnings) warning_out[WarningIndex(code)][i] = true;
    }
  };
  const Element* common = nullptr;
  DesignRecord common_record;
  if (SharesAllButParts(loop_arg, numbers) && Acceptable(first)) {
    try {
      StoreInputs(OptionsOf(first), common_record);
      common = &first;
    } catch (const RunError&) {
      // Every design fails the same way: each goes alone and says so.
    }
  }
  if (common == nullptr) {
    const py::gil_scoped_release unlocked;
    InBlocks(count, threads, [&](py::ssize_t from, py::ssize_t to) {
      Walker walk(shape, args, from);
      Element e = first;
      Outcome o;
      for (py::ssize_t i = from; i < to; ++i, walk.Next()) {
        if (take(walk, i, e)) alone(i, e, o);
      }
    });
  } else {
    // Designs that differ only in R1, C1, R2, KV and KD: a block of them at
    // a time through the rows of the analysis (design/analysis.h), as they
    // are stored; each design the rows analysed then gets what the old
    // design road adds, the plot's gain-margin warnings and a sweep that
    // cannot fail. Any other design goes down the road alone. What the
    // designs share is written a block at a time, and only the parts given
    // as arrays are read and stored design by design.
    const bool active = common_record.loop_type == kActiveLoop;
    // The record as the road leaves it for every design, the parts aside
    // (the rows take the stored inputs and set KO themselves).
    DesignRecord shared = common_record;
    if (!active) shared.KO = 1;
    std::vector<RowFigure> analysed;
    std::vector<std::size_t> given;  // catalogue indices the rows give
    std::vector<std::pair<std::size_t, float>> constant_figures;
    std::vector<std::pair<std::size_t, std::size_t>> part_figures;  // index, part
    std::array<float, kPartCount> constant_parts{};
    for (std::size_t p = 0; p < kPartCount; ++p) constant_parts[p] = shared.*kParts[p].member;
    for (std::size_t f = 0; f < figure_count; ++f) {
      if (RowComputes(catalogue[f].id)) {
        analysed.push_back({catalogue[f].id, nullptr});
        given.push_back(f);
        continue;
      }
      const std::size_t p = PartOf(catalogue[f].member);
      if (p < kPartCount && numbers[kParts[p].param].is_array) {
        part_figures.emplace_back(f, p);
      } else {
        constant_figures.emplace_back(
            f, f == kv_index ? TypedValue(shared, FigureId::KV) : shared.*members[f]);
      }
    }
    const auto figure_of = [&](FigureId id) { return figure_out[static_cast<std::size_t>(id)]; };
    const bool passive_flag = !active;
    const auto detector_value = static_cast<float>(first.numbers[0]);
    static const SweepWindows windows;
    static const float low_limit = MarginLimit(kLowMarginWarning);
    static const float high_limit = MarginLimit(kHighMarginWarning);
    bool* low_warning = warning_out[WarningIndex(kLowMarginWarning)];
    bool* high_warning = warning_out[WarningIndex(kHighMarginWarning)];
    const py::gil_scoped_release unlocked;
    InBlocks(count, threads, [&](py::ssize_t from, py::ssize_t to) {
      const auto n = static_cast<std::size_t>(to - from);
      enum Road : unsigned char { kRow, kAlone, kRefused };  // in order of precedence
      std::vector<unsigned char> road(n, kRow);
      std::array<std::vector<float>, kPartCount> parts;
      std::vector<double> typed(n);
      for (std::size_t p = 0; p < kPartCount; ++p) {
        const ArrayArgument& arg = numbers[kParts[p].param];
        std::vector<float>& part = parts[p];
        if (!arg.is_array) {
          part.assign(n, constant_parts[p]);
          continue;
        }
        part.assign(n, 0.0f);
        Gather(arg, shape, from, n, typed.data());
        for (std::size_t at = 0; at < n; ++at) {
          // The command's check, then the entry's store (error 6 beyond 32
          // bits, which the design alone then raises).
          if (!std::isfinite(typed[at])) {
            road[at] = kRefused;
            continue;
          }
          try {
            part[at] = StoredPart(p, typed[at]);
          } catch (const RunError&) {
            road[at] = std::max<unsigned char>(road[at], kAlone);
          }
        }
      }
      std::fill(passive_out + from, passive_out + to, passive_flag);
      std::fill(detector_out + from, detector_out + to, detector_value);
      std::fill(error_out + from, error_out + to, 0);
      for (bool* w : warning_out) std::fill(w + from, w + to, false);
      for (const auto& [f, value] : constant_figures) {
        std::fill(figure_out[f] + from, figure_out[f] + to, value);
      }
      for (const auto& [f, p] : part_figures) {
        float* out = figure_out[f] + from;
        if (f != kv_index) {
          std::copy(parts[p].begin(), parts[p].end(), out);
          continue;
        }
        DesignRecord r;
        for (std::size_t at = 0; at < n; ++at) {
          r.KV = parts[p][at];
          out[at] = TypedValue(r, FigureId::KV);
        }
      }
      std::vector<RowFigure> wanted = analysed;
      for (std::size_t w = 0; w < wanted.size(); ++w) wanted[w].out = figure_out[given[w]] + from;
      std::vector<unsigned char> doubtful(n, 0);
      AnalyseRow(common_record, n,
                 RowParts{parts[0].data(), parts[1].data(), parts[2].data(), parts[3].data(),
                          parts[4].data()},
                 wanted, doubtful.data());
      // The sweep of each design analysed, over the frequencies its
      // bandwidth gives, proved not to fail, all of the block's at once.
      const float* bandwidth = figure_of(FigureId::F3) + from;
      std::vector<float> w_low(n, 0.0f), w_high(n, 0.0f);
      for (std::size_t at = 0; at < n; ++at) {
        if (road[at] != kRow) continue;
        const auto window = doubtful[at] == 0 ? windows.Of(bandwidth[at])
                                              : std::optional<std::pair<float, float>>();
        if (!window) {
          road[at] = kAlone;
          continue;
        }
        w_low[at] = window->first;
        w_high[at] = window->second;
      }
      std::vector<unsigned char> cannot_fail(n);
      SweepsCannotFail(n, shared.KO,
                       SweepRow{figure_of(FigureId::T1) + from, figure_of(FigureId::T2) + from,
                                figure_of(FigureId::K) + from, w_low.data(), w_high.data()},
                       cannot_fail.data());
      // The plot's gain-margin warnings of every design of the block, as
      // plain comparisons over it (the pointers held in locals, which the
      // stored flags could otherwise alias); a design that goes alone or is
      // refused has its flags set again below.
      {
        const float* const low_margin = figure_of(FigureId::GainMarginLO) + from;
        const float* const high_margin = figure_of(FigureId::GainMarginHI) + from;
        bool* const low = low_warning + from;
        bool* const high = high_warning + from;
        const float low_at = active ? low_limit : -std::numeric_limits<float>::infinity();
        const float high_at = high_limit;
        for (std::size_t at = 0; at < n; ++at) {
          low[at] = low_margin[at] < low_at;
          high[at] = high_margin[at] < high_at;
        }
      }
      Element e = first;
      Outcome o;
      for (std::size_t at = 0; at < n; ++at) {
        if (road[at] == kRow && cannot_fail[at] != 0) continue;
        const py::ssize_t i = from + static_cast<py::ssize_t>(at);
        low_warning[i] = false;
        high_warning[i] = false;
        if (road[at] == kRefused) {
          note_refused(i);
          continue;
        }
        Walker at_i(shape, args, i);
        e.loop = static_cast<float>(at_i.Value(0));
        for (std::size_t p = 0; p < kParamCount; ++p) e.numbers[p] = at_i.Value(p + 1);
        alone(i, e, o);
      }
    });
  }
  if (first_refused.load() < count) {
    Walker walk(shape, args, first_refused.load());
    Element e = first;
    e.loop = static_cast<float>(walk.Value(0));
    for (std::size_t p = 0; p < kParamCount; ++p) e.numbers[p] = walk.Value(p + 1);
    Refuse(e);
  }

  const Keys& k = TheKeys();
  py::dict d;
  const py::object numpy = py::module_::import("numpy");
  // One loop for all: a view of its word over the shape, not a copy a
  // design.
  SetItem(d, k.loop,
          loop_arg.is_array
              ? numpy.attr("where")(passive, k.passive, k.active)
              : numpy.attr("broadcast_to")(
                    numpy.attr("array")(loop_arg.constant == kPassiveLoop ? k.passive : k.active),
                    ShapeTuple(shape)));
  SetItem(d, k.detector, detectors);
  for (std::size_t i = 0; i < catalogue.size(); ++i) SetItem(d, k.figures[i], figures[i]);
  py::dict warning_arrays;
  for (std::size_t w = 0; w < kWarningCount; ++w) {
    SetItem(warning_arrays, k.warning_texts[w], warnings[w]);
  }
  SetItem(d, k.warnings, warning_arrays);
  SetItem(d, k.error, errors);
  return d;
}

py::object Analyze(const py::object& loop, const py::object& detector, const py::object& r1,
                   const py::object& c1, const py::object& r2, const py::object& kv,
                   const py::object& kd, const py::object& ka, const py::object& ko,
                   const py::object& n, const py::object& fr, const py::object& threads) {
  const std::array<py::object, kParamCount> values = {detector, r1, c1, r2, kv, kd, ka, ko, n, fr};
  // One design: numbers and a str, nothing of numpy.
  Element e;
  bool single = PyUnicode_Check(loop.ptr());
  for (std::size_t i = 0; single && i < kParamCount; ++i) {
    if (values[i].is_none()) continue;
    const std::optional<double> number = SingleNumber(values[i], kParams[i].keyword);
    if (!number) {
      single = false;
    } else {
      e.numbers[i] = *number;
      e.given[i] = true;
    }
  }
  if (!single) return AnalyzeArrays(loop, values, threads);
  if (!threads.is_none()) ThreadsOf(threads);  // checked, though one design needs one thread
  const std::string word = loop.cast<std::string>();
  if (word != "active" && word != "passive") Refuse(e, word);
  e.loop = word == "passive" ? kPassiveLoop : kActiveLoop;
  if (!Acceptable(e)) Refuse(e);
  Outcome o;
  AnalyzeElement(e, o);
  if (o.error != 0) RaiseDesignError(o.error);
  return SingleResult(o);
}

}  // namespace

void AddAnalyze(py::module_& m) {
  m.def("analyze", &Analyze, py::kw_only(), py::arg("loop") = "active", py::arg("detector") = 1,
        py::arg("r1") = py::none(), py::arg("c1") = py::none(), py::arg("r2") = py::none(),
        py::arg("kv") = py::none(), py::arg("kd") = py::none(), py::arg("ka") = py::none(),
        py::arg("ko") = 1, py::arg("n") = py::none(), py::arg("fr") = py::none(),
        py::arg("threads") = py::none(), AnalyzeDoc());
}

}  // namespace morva::python
