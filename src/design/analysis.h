#pragma once

#include <cstddef>
#include <span>

#include "design/design_record.h"
#include "design/figures.h"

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

// The tracking exponent K(DF); 0 inside the damping band just around 1.
float TrackingExponent(float DF);

struct FiguresResult {
  // The pull-in condition failed on a design not loaded from a file:
  // warning 4 is due and nothing after the test was computed.
  bool pull_in_warning = false;
};

// The two gain margins of the record's loop as stored: LO = 20*log10(KO*T1),
// HI = 20*log10(K*T2) (dB). A product that is not positive raises 5.
float LowGainMargin(const DesignRecord& record);
float HighGainMargin(const DesignRecord& record);

// The figures after the sweep: reference suppression, noise (N,BW,FR), phase
// margin, gain margins, and the lock-in, pull-in and tracking figures. A
// detector type outside 1 to 6 leaves FL, TL, FP, TP and FT as they were.
FiguresResult ComputeFigures(DesignRecord& record, const DesignFlags& flags);

// Many designs at once: designs that share the loop and detector types, KA,
// KO, N and FR of `common` and differ in R1, C1, R2, KV and KD, each given
// as an array of `count` values. Each is analysed as one design is by
// AnalyzeComponents, VcoNoise and ComputeFigures with the pull-in test, rows
// of them side by side in the processor's vectors where it has them
// (design/lane_math.h).
struct RowParts {
  const float* R1;
  const float* C1;
  const float* R2;
  const float* KV;
  const float* KD;
};

// A figure wanted from a row of designs, and where its `count` values go.
struct RowFigure {
  FigureId id;
  float* out;
};

// Whether AnalyseRow gives the figure: every figure the analysis computes,
// from T1 to the gain margins, not the inputs. A row asked for none but T1,
// T2, K, WN, FN, DF, F3, FX, the reference suppression, the phase margin,
// both gain margins, FL, FP and FT keeps no other value and costs less.
bool RowComputes(FigureId id);

// For each design i: doubtful[i] is 1 where a step failed or might have
// failed (raised a run-time error in the analysis of that design alone) or
// the pull-in test failed; such a design must be analysed on its own, and
// its figures here mean nothing. Otherwise doubtful[i] is 0 and every
// figure's out[i] is the very value the analysis of that design alone
// stores (the detector figures mean nothing for a detector type outside 1
// to 6). Every figure must be one RowComputes gives.
void AnalyseRow(const DesignRecord& common, std::size_t count, const RowParts& parts,
                std::span<const RowFigure> figures, unsigned char* doubtful);

}  // namespace morva
