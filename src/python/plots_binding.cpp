// morva.bode and morva.step: the curves of the two plot screens as arrays,
// computed by the drawing the screens and `morva plot` run.

#include <pybind11/numpy.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli/engine_options.h"
#include "design/analysis.h"
#include "design/checked_math.h"
#include "design/warnings.h"
#include "platform/run_error.h"
#include "plots/bode_drawing.h"
#include "plots/response_model.h"
#include "python/batch_words.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

namespace morva::python {

namespace {

// The batch commands read no MORVA.CFG: the closed loop unscaled.
constexpr float kUnscaledClosedLoop = 0;

// The design as `morva plot` takes it from analyze's options: stored and
// analysed as old design entry does, BW the actual bandwidth, then one
// drawing of the Bode plot at decade exponent `decade` (by default the
// bandwidth's), each warning answered with Enter. Gives the decade.
int PlotDesign(const DesignArguments& d, DesignRecord& r, std::vector<int>& warnings,
               std::optional<int> decade, const SweepSample& sample) {
  // The order matters: the inputs are stored, the analysis fills in the record, and the bandwidth
  // is set before the default decade is taken from it. The record and the warnings are handed back
  // through the references, so callers can go on computing from `r` after the drawing.
  DesignFlags flags;
  StoreInputs(d.options, r);
  AnalyzeComponents(r);
  r.BW = r.F3;
  const int D = decade ? *decade : DecadeExponentOf(r.BW);
  (void)RunBodeDrawing(
      r, flags, D, kUnscaledClosedLoop,
      [&warnings](int code) {
        // Codes are kept in the order they come up, repeats included.
        warnings.push_back(code);
        return kAnswerEnter;
      },
      sample);
  return D;
}

py::list WarningList(const std::vector<int>& codes) {
  py::list list;
  for (int code : codes) list.append(py::str(WarningText(code)));
  return list;
}

// The decade exponent as `morva plot --decade` takes it, its line where the
// command refuses it.
std::optional<int> DecadeOf(const py::object& decade, const DesignArguments& d) {
  if (decade.is_none()) return std::nullopt;
  // WordOf raises TypeError for an array, so past this line the value is a single number.
  const std::string word = WordOf(decade, "decade");
  const std::optional<double> value = SingleNumber(decade, "decade");
  // 3 and 3.0 both give 3. 2.5, 10 and NaN fail the test and go on to the command's refusal.
  if (value && *value >= -1 && *value <= 9 && *value == std::floor(*value)) {
    return static_cast<int>(*value);
  }
  // A whole plot command is put together to obtain the line it refuses the decade with. The
  // design's words were accepted before in DesignOf, which leaves the decade as the word in
  // question.
  std::vector<std::string> words = {"plot", "bode"};
  words.insert(words.end(), d.words.begin(), d.words.end());
  words.insert(words.end(), {"--decade", word, "-o", "refused.csv"});
  const std::optional<std::string> refused = RefusalOf(words);
  // The fixed text serves when the command accepts a word that the test above turned down.
  // RaiseValueError does not return, so no value is needed after it.
  RaiseValueError(refused ? *refused : "morva plot: --decade wants a whole number from -1 to 9");
}

// Values of any number of a 1-d or n-d float64 array, C order.
py::array_t<double> Contiguous(const py::object& given, const char* name) {
  // A single number becomes an array of no dimensions with one element. C order without gaps is
  // what lets callers walk data() with one flat index whatever the shape, and it makes a copy when
  // the given array is laid out otherwise.
  auto array = py::array_t<double, py::array::forcecast | py::array::c_style>::ensure(given);
  if (!array) throw py::type_error(std::string(name) + " wants a number or an array of numbers");
  return array;
}

std::vector<py::ssize_t> ShapeOf(const py::array& a) {
  return std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim());
}

// The arrays share one shape and are created without set values, so Set must be called for each
// flat index before Result hands them out.
struct Curves {
  explicit Curves(const std::vector<py::ssize_t>& shape)
      : hz(shape),
        filter(shape),
        closed_loop(shape),
        error(shape),
        margin(shape),
        open_loop(shape),
        phase(shape),
        fn(shape),
        f1(shape),
        f2(shape),
        fx(shape),
        fr(shape) {}
  py::array_t<float> hz, filter, closed_loop, error, margin, open_loop, phase;
  py::array_t<bool> fn, f1, f2, fx, fr;

  void Set(py::ssize_t i, float f, const FrequencyResponse& v, const Markers& m) {
    hz.mutable_data()[i] = f;
    filter.mutable_data()[i] = v.filter_db;
    closed_loop.mutable_data()[i] = v.closed_loop_db;
    error.mutable_data()[i] = v.error_db;
    // The phase-margin curve: PHI = 0 is a margin of 90 degrees.
    margin.mutable_data()[i] = checked::Store(90.0 + v.PHI);
    open_loop.mutable_data()[i] = v.open_loop_db;
    phase.mutable_data()[i] = v.PHI;
    fn.mutable_data()[i] = m.fn;
    f1.mutable_data()[i] = m.f1;
    f2.mutable_data()[i] = m.f2;
    fx.mutable_data()[i] = m.fx;
    fr.mutable_data()[i] = m.fr;
  }

  // The dict refers to the arrays held here without copying their data, so a Set after this call
  // would show in the result.
  py::dict Result(const std::vector<int>& warnings) const {
    py::dict d;
    d["frequency_hz"] = hz;
    d["filter_db"] = filter;
    d["closed_loop_db"] = closed_loop;
    d["error_db"] = error;
    d["phase_margin_deg"] = margin;
    d["open_loop_db"] = open_loop;
    d["filter_phase_deg"] = phase;
    py::dict markers;
    markers["fn"] = fn;
    markers["f1"] = f1;
    markers["f2"] = f2;
    markers["fx"] = fx;
    markers["fr"] = fr;
    d["markers"] = markers;
    d["warnings"] = WarningList(warnings);
    return d;
  }
};

// Without `f` the curves are the samples of the drawing itself. With `f` the drawing still runs,
// for the record and the warnings, and the response is then computed at the given frequencies.
// Engine failures in either way leave as DesignError.
py::object Bode(const py::object& design, const py::object& f, const py::object& decade) {
  const DesignArguments d = DesignOf(design);
  const std::optional<int> D = DecadeOf(decade, d);
  DesignRecord r;
  std::vector<int> warnings;
  try {
    if (f.is_none()) {
      // Samples are gathered first, because the arrays need their final length when they are made.
      std::vector<std::pair<FrequencyResponse, Markers>> rows;
      const int used = PlotDesign(
          d, r, warnings, D,
          [&rows](int, const FrequencyResponse& v, const Markers& m) { rows.emplace_back(v, m); });
      Curves curves({static_cast<py::ssize_t>(rows.size())});
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Samples are numbered from 1 and array elements from 0, so element 0 is sample 1. The
        // frequency follows from the decade the drawing really used.
        curves.Set(static_cast<py::ssize_t>(i), SampleFrequency(used, static_cast<int>(i) + 1),
                   rows[i].first, rows[i].second);
      }
      return curves.Result(warnings);
    }
    const py::array_t<double> hz = Contiguous(f, "f");
    // An empty callback: the samples of this run are not wanted.
    PlotDesign(d, r, warnings, D, {});
    Curves curves(ShapeOf(hz));
    const SweepTerms terms = SweepTermsOf(r, kUnscaledClosedLoop);
    for (py::ssize_t i = 0; i < hz.size(); ++i) {
      // The frequency is brought to single precision first and everything else follows from that
      // value, so frequency_hz shows the point at which the response was computed.
      const float at = checked::Store(hz.data()[i]);
      const float w = AngularFrequency(at);
      curves.Set(i, at, ResponseAt(terms, w), MarkersAt(terms, at, w));
    }
    return curves.Result(warnings);
  } catch (const RunError& failure) {
    RaiseDesignError(failure.code);
  }
}

py::object Step(const py::object& design, const py::object& t) {
  const DesignArguments d = DesignOf(design);
  DesignRecord r;
  std::vector<int> warnings;
  try {
    // The Bode drawing is run here too, since PlotDesign is what fills the record with WN and DF
    // and collects the warnings.
    PlotDesign(d, r, warnings, std::nullopt, {});
    std::vector<py::ssize_t> shape = {kSweepSamples};
    py::array_t<double> times;
    if (!t.is_none()) {
      times = Contiguous(t, "t");
      shape = ShapeOf(times);
    }
    py::array_t<float> time(shape), constants(shape), frequency_step(shape), phase_step(shape);
    const py::ssize_t count = t.is_none() ? kSweepSamples : times.size();
    for (py::ssize_t i = 0; i < count; ++i) {
      float s = 0;
      float x = 0;
      StepSample v;
      if (t.is_none()) {
        // As the step response screen and its table take sample i.
        const int sample = static_cast<int>(i) + 1;
        // One time constant is 48 samples: sample 1 is time zero, and sample 49 gives x = 48 / 48
        // = 1 and s = 1 / WN.
        x = checked::Store((sample - 1) / 48.0);
        s = checked::Store(checked::Div(sample - 1, 48.0 * r.WN));
        v = StepResponseAt(sample, r.DF);
      } else {
        s = checked::Store(times.data()[i]);
        // The reverse of the division above: a time in seconds times WN gives time constants, so
        // with WN = 100 a time of 0.01 s is about 1. StepResponseAtTime takes this x and not the
        // seconds.
        x = checked::Store(static_cast<double>(r.WN) * s);
        v = StepResponseAtTime(x, r.DF);
      }
      // `i` is a flat index, which fits results of any shape because the new arrays are in C order
      // like `times`.
      time.mutable_data()[i] = s;
      constants.mutable_data()[i] = x;
      frequency_step.mutable_data()[i] = v.A;
      phase_step.mutable_data()[i] = v.B;
    }
    py::dict out;
    out["time_s"] = time;
    out["time_constants"] = constants;
    out["frequency_step_deg"] = frequency_step;
    out["phase_step_deg"] = phase_step;
    out["warnings"] = WarningList(warnings);
    return out;
  } catch (const RunError& failure) {
    RaiseDesignError(failure.code);
  }
}

}  // namespace

// `f` and `t` may be given by position; `decade` must be named.
void AddPlots(py::module_& m) {
  m.def("bode", &Bode, py::arg("design"), py::arg("f") = py::none(), py::kw_only(),
        py::arg("decade") = py::none(), BodeDoc());
  m.def("step", &Step, py::arg("design"), py::arg("t") = py::none(), StepDoc());
}

}  // namespace morva::python
