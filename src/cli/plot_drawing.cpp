#include "cli/plot_drawing.h"

#include "app/start_up.h"
#include "design/analysis.h"
#include "files/design_file.h"
#include "screens/bode_plot.h"
#include "screens/step_response.h"

namespace morva {

namespace {

// The warnings the first drawing of this design shows, from the same road
// on a copy.
DesignRun WarningsOf(const Program& program) {
  DesignRecord record = program.record;
  DesignFlags flags = program.flags;
  return RunPlotAnalysis(record, flags, false);
}

}  // namespace

void DrawPlot(const PlotRequest& request, PlotDrawing& drawing) {
  Program& program = drawing.program;
  std::vector<BodeRow>& rows = drawing.rows;
  StartUp(program);
  if (request.file) {
    // As the load dialogue: the file read and analysed, the flag set.
    ReadDesignFile(program.record, program.flags, *request.file);
  } else {
    // As old design entry: the inputs stored and analysed.
    StoreInputs(request.engine, program.record);
    AnalyzeComponents(program.record);
    program.record.BW = program.record.F3;
  }
  drawing.run = WarningsOf(program);
  program.plot.magnitude_range = request.range;
  program.plot.vertical_offset = request.offset;
  const auto keep = [&rows](int sample, const FrequencyResponse& response, const Markers& markers) {
    rows.push_back({sample, 0, response, markers});
  };
  EnterBodePlot(program, keep);
  if (request.decade && *request.decade != program.plot.decade_exponent) {
    // As the arrow keys move the window, to a drawing of its own.
    rows.clear();
    program.plot.decade_exponent = *request.decade;
    DrawBodePlot(program, keep);
  }
  for (BodeRow& row : rows) row.hz = SampleFrequency(program.plot.decade_exponent, row.sample);
  if (request.kind == PlotKind::Step) StepResponse(program);
}

}  // namespace morva
