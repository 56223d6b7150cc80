// The Python module `morva`: the design engine of the program, with the
// figures, names and messages of its batch commands.

#include <pybind11/pybind11.h>

#include "design/program_title.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "python/module_support.h"

PYBIND11_MODULE(morva, m) {
  namespace python = morva::python;
  // Each function's help begins with its signature as Python writes it.
  pybind11::options options;
  options.disable_function_signatures();
  m.doc() = python::ModuleDoc();
  m.attr("__version__") = morva::kProgramVersion;
  python::MakeDesignError(m);
  python::WatchTheEnd();
  python::AddAnalyze(m);
  python::AddCommands(m);
  python::AddPlots(m);
  python::AddNoise(m);
}
