#pragma once

#include <pybind11/pybind11.h>

// The module's functions, each family added by its own file.
namespace morva::python {

void AddAnalyze(pybind11::module_& module);
void AddCommands(pybind11::module_& module);  // synthesize, tolerance
void AddPlots(pybind11::module_& module);     // bode, step
void AddNoise(pybind11::module_& module);     // jitter, noise, acquire

}  // namespace morva::python
