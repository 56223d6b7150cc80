#pragma once

namespace morva {

// Every screen of the program. Each screen function draws, runs its key loop
// and returns the screen that comes next; the dispatcher runs it.
enum class Screen {
  Title,
  LoopTypeMenu,
  SelectionMethodMenu,
  NewDesignEntry,
  OldDesignEntry,
  LoadDesignFile,
  SaveDesignFile,
  DesignChain,
  BodePlot,
  Results,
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

}  // namespace morva
