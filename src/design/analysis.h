#pragma once

#include "design/design_record.h"

// The analysis of a loop as built: from R1, C1, R2 and the gains to the
// actual loop parameters and the figures of merit. The wanted bandwidth and
// damping factor are overwritten by the actual ones. Every value is rounded
// to 32 bits as it is stored; an arithmetic fault raises its run-time error
// at the step that meets it, and the record keeps what was stored before.
// Running the analysis twice gives the same record.
namespace morva {

// The first part of the analysis alone: T1, T2 and K from the components
// (KO := 1 for the passive loop).
void LoopTimeConstants(DesignRecord& record);

// The loop parameters: T1, T2, K, F1, F2, WN, FN, noise bandwidth, F3 (also
// into BW), FX, WX, W3 and DF.
void AnalyzeComponents(DesignRecord& record);

// The error response at one tenth of the 3 dB bandwidth, in dB.
void VcoNoise(DesignRecord& record);

// The detector's gain factor KL for detector types 1 to 6, as the 32-bit
// value the lock-in, pull-in and tracking figures use; 0 for any other.
float DetectorGain(float detector_type);
// Whether the detector type is one of the six, whose designs have the
// detector figures.
bool KnownDetector(float detector_type);

// The tracking exponent K(DF); 0 inside the band 0.9999..1.00001.
float TrackingExponent(float DF);

struct FiguresResult {
  // The pull-in condition failed on a design not loaded from a file:
  // warning 4 is due and nothing after the test was computed.
  bool pull_in_warning = false;
};

// The figures after the sweep: reference suppression, noise (N,BW,FR), phase
// margin, gain margins, and the lock-in, pull-in and tracking figures. A
// detector type outside 1 to 6 leaves FL, TL, FP, TP and FT as they were.
FiguresResult ComputeFigures(DesignRecord& record, const DesignFlags& flags);

}  // namespace morva
