#pragma once

#include <optional>
#include <string>

#include "cli/plot_drawing.h"

// What `morva plot` writes: a PNG picture of the screen or a CSV table of
// its curves, chosen by the file's name.
namespace morva {

enum class OutputKind { Picture, Data };

// The kind a file name asks for (".png" or ".csv", in any case), or nothing.
std::optional<OutputKind> OutputKindOf(const std::string& path);

// Writes the drawn plot to `path`: the picture enlarged `scale` times, or
// the table of the plot `kind`. The file is replaced only when it is written
// whole; one that cannot be is a run-time failure (RunError), as a design
// file that cannot be saved.
void WritePlot(const PlotDrawing& drawing, PlotKind kind, const std::string& path, int scale);

}  // namespace morva
