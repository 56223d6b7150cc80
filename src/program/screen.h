#pragma once

#include "platform/run_error.h"

namespace morva {

// Every screen of the program. Each screen function draws, runs its key loop
// and returns the screen that comes next; the dispatcher runs it. A road
// that enters a screen part-way has an id of its own.
enum class Screen {
  Title,
  LoopTypeMenu,
  SelectionMethodMenu,
  NewDesignEntry,
  OldDesignEntry,
  LoadDesignFile,
  SaveDesignFile,
  DesignChain,       // synthesis, R2 selection, components, component screen
  SelectR2,          // the R2 selection, then the components and the component screen
  SelectR2ThenPlot,  // the R2 selection, then the components and the Bode plot
  ShowComponents,    // the component screen with the components as they are
  BodePlot,
  StepResponse,  // the plot screens' key loop entered at the step response
  Acquisition,
  PlotAsItWas,  // the plot screens as they were left: Bode plot or step response, same scales
  Results,      // the results page, then the option menu over it
  OptionMenu,   // the option menu over the results page as it is
  ChangeValues,
  CircuitDescription,
  Error,
  Restart,
  Quit,
};

// Unwinds to the dispatcher from deep inside a call (a NumberField that ends
// with MainMenu, a warning answered with F10) to continue at another screen.
struct GoTo {
  Screen next;
};

// A print job that failed: the printer's failure, and the screen the print
// was asked from, where the program goes on once the error screen has shown
// the code. The design is as it was; only the print is lost.
struct PrinterFault : RunError {
  Screen resume;
};

}  // namespace morva
