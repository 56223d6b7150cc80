#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/engine_options.h"
#include "platform/batch/batch_backend.h"
#include "plots/bode_drawing.h"
#include "plots/design_runs.h"
#include "plots/response_model.h"
#include "program/program.h"

// `morva plot`'s drawing: the plot screens of the interactive program, run
// on a program that shows nothing and answers every warning with Enter.
namespace morva {

enum class PlotKind { Bode, Step };

// What to draw: the plot, the design (a design file, or the inputs of
// analyze), and the Bode plot's window.
struct PlotRequest {
  PlotKind kind = PlotKind::Bode;
  std::optional<std::string> file;  // the design file as typed, without .MRV
  EngineOptions engine;             // the design when there is no file
  int range = 120;                  // magnitude range in dB
  int offset = 161;                 // the grid line of 0 dB
  std::optional<int> decade;        // the decade exponent, when not the plot's own
};

// One sample of the Bode plot as the screen drew it.
struct BodeRow {
  int sample;
  float hz;
  FrequencyResponse response;
  Markers markers;
};

// A drawn plot: the program whose screen holds it, the Bode plot's samples
// and the warnings its first drawing showed. Not copied: the program keeps
// the address of its backend.
struct PlotDrawing {
  PlotDrawing() = default;
  PlotDrawing(const PlotDrawing&) = delete;
  PlotDrawing& operator=(const PlotDrawing&) = delete;

  BatchBackend backend;
  Program program{backend, Options{}};
  std::vector<BodeRow> rows;
  DesignRun run;
};

// Draws the plot of `request` into `drawing` as the program would: start-up
// (MORVA.CFG for the plots' colours and closed-loop scaling), the design
// loaded or entered, the Bode plot entered, moved to the asked window, and
// the step response. Throws RunError as the screens do.
void DrawPlot(const PlotRequest& request, PlotDrawing& drawing);

}  // namespace morva
