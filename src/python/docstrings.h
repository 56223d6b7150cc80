#pragma once

// The help texts of the module's functions; the list of figures with their
// units is made from the catalogue of figures, so that it names every key
// of the results.
namespace morva::python {

const char* ModuleDoc();
const char* AnalyzeDoc();
const char* SynthesizeDoc();
const char* ToleranceDoc();
const char* BodeDoc();
const char* StepDoc();
const char* JitterDoc();
const char* NoiseDoc();
const char* AcquireDoc();

}  // namespace morva::python
