/*
 * Turns a finished PlotDrawing into the bytes of one file. The file's name alone decides the form:
 * a picture is taken from the program's screen, enlarged and encoded, and a table is built from
 * the samples or the design. Both forms are gathered whole in memory before the file is replaced,
 * so a failed encoding leaves an existing file as it was.
 */
#include "cli/plot_output.h"

#include <cstdint>
#include <vector>

#include "cli/batch_command.h"
#include "cli/plot_tables.h"
#include "files/design_file.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/run_error.h"

namespace morva {

namespace {

// The picture enlarged `scale` times.
std::vector<std::uint8_t> Scaled(const std::vector<std::uint8_t>& pixels, int scale) {
  if (scale == 1) return pixels;
  const int w = GraphicsScreen::kWidth;
  const int h = GraphicsScreen::kHeight;
  std::vector<std::uint8_t> big(pixels.size() * static_cast<std::size_t>(scale * scale));
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      // Each target pixel takes the source pixel that its divided coordinates fall on. At scale 2
      // the pixels (0,0), (1,0), (0,1) and (1,1) all come from source (0,0), which keeps the edges
      // sharp and the palette indices unmixed.
      big[static_cast<std::size_t>(y) * static_cast<std::size_t>(w * scale) +
          static_cast<std::size_t>(x)] =
          pixels[static_cast<std::size_t>(y / scale) * w + static_cast<std::size_t>(x / scale)];
    }
  }
  return big;
}

}  // namespace

std::optional<OutputKind> OutputKindOf(const std::string& path) {
  const std::string lower = LowerCase(path);
  // The length test refuses a bare ".png", which has no name before its ending.
  if (lower.size() > 4 && lower.ends_with(".png")) return OutputKind::Picture;
  if (lower.size() > 4 && lower.ends_with(".csv")) return OutputKind::Data;
  return std::nullopt;
}

void WritePlot(const PlotDrawing& drawing, PlotKind kind, const std::string& path, int scale) {
  std::string bytes;
  if (OutputKindOf(path) == OutputKind::Picture) {
    std::string error;
    if (!EncodePalettePng(GraphicsScreen::kWidth * scale, GraphicsScreen::kHeight * scale,
                          Scaled(RenderIndices(drawing.program.video), scale), kEgaPalette, bytes,
                          error)) {
      Fail(err::kOutOfMemory);
    }
  } else {
    bytes = kind == PlotKind::Bode ? BodeTable(drawing.program, drawing.rows)
                                   : StepTable(drawing.program);
  }
  ReplaceDesignFile(path, bytes);
}

}  // namespace morva
