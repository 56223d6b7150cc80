/*
 * Runs the program as a loop over a table of screen functions, each returning the id of the screen
 * that follows. RunProgram enters the loop at Restart, whose function replaces the program state,
 * runs StartUp and names the title. The screens share one Program, and a failure travels in it:
 * the handlers of RunScreens fill error_code, error_screen and error_resume, and the Error entry
 * reads them on the next turn.
 */
#include "app/dispatcher.h"

#include <iterator>
#include <memory>
#include <new>

#include "app/error_screen.h"
#include "app/loop_type_menu.h"
#include "app/selection_method_menu.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "platform/run_error.h"
#include "program/showing.h"
#include "screens/acquisition_screen.h"
#include "screens/bode_plot.h"
#include "screens/change_values.h"
#include "screens/circuit_description.h"
#include "screens/design_chain.h"
#include "screens/load_design_file.h"
#include "screens/new_design_entry.h"
#include "screens/old_design_entry.h"
#include "screens/option_menu.h"
#include "screens/save_design_file.h"
#include "screens/select_r2.h"
#include "screens/show_components.h"
#include "screens/show_results.h"

namespace morva {

namespace {

// A fresh program state with the same backend and options, and start-up run
// on it. The title's fonts are handed on: they are the same for the run.
Screen RestartProgram(Program& program) {
  Backend& backend = *program.backend;
  const Options options = program.options;
  // The fonts leave the old state before the assignment below, which would otherwise destroy them
  // along with it.
  std::unique_ptr<GraphicsText> title_fonts = std::move(program.title_fonts);
  program = Program(backend, options);
  program.title_fonts = std::move(title_fonts);
  StartUp(program);
  return Screen::Title;
}

// In the order of the screen ids.
constexpr ScreenEntry kScreens[] = {
    {Screen::Title, "Title", TitleScreen},
    {Screen::LoopTypeMenu, "LoopTypeMenu", LoopTypeMenu},
    {Screen::SelectionMethodMenu, "SelectionMethodMenu", SelectionMethodMenu},
    {Screen::NewDesignEntry, "NewDesignEntry", NewDesignEntry},
    {Screen::OldDesignEntry, "OldDesignEntry", OldDesignEntry},
    {Screen::LoadDesignFile, "LoadDesignFile", LoadDesignFile},
    {Screen::SaveDesignFile, "SaveDesignFile", SaveDesignFileScreen},
    {Screen::DesignChain, "DesignChain", DesignChain},
    {Screen::SelectR2, "SelectR2", SelectR2},
    {Screen::SelectR2ThenPlot, "SelectR2ThenPlot", SelectR2ThenPlot},
    {Screen::ShowComponents, "ShowComponents", ShowComponents},
    {Screen::BodePlot, "BodePlot", BodePlot},
    {Screen::StepResponse, "StepResponse", StepResponsePlot},
    {Screen::Acquisition, "Acquisition", AcquisitionScreen},
    {Screen::PlotAsItWas, "PlotAsItWas", PlotAsItWas},
    {Screen::Results, "Results", ShowResults},
    {Screen::OptionMenu, "OptionMenu", OptionMenu},
    {Screen::ChangeValues, "ChangeValues", ChangeValues},
    {Screen::CircuitDescription, "CircuitDescription", CircuitDescription},
    {Screen::Error, "Error", ErrorScreen},
    {Screen::Restart, "Restart", RestartProgram},
    {Screen::Quit, "Quit", nullptr},
};

// EntryOf uses a screen id as an index, so an entry out of place would run the wrong screen.
constexpr bool InOrderOfTheIds() {
  for (std::size_t i = 0; i < std::size(kScreens); ++i) {
    if (kScreens[i].screen != static_cast<Screen>(i)) return false;
  }
  // The loop alone would accept a table cut short at its end; requiring Quit's entry to be the
  // last catches that.
  return std::size(kScreens) == static_cast<std::size_t>(Screen::Quit) + 1;
}
static_assert(InOrderOfTheIds(), "one entry for each screen id, in their order");

const ScreenEntry* EntryOf(Screen screen) {
  const auto i = static_cast<std::size_t>(screen);
  return i < std::size(kScreens) ? &kScreens[i] : nullptr;
}

}  // namespace

std::span<const ScreenEntry> ScreenTable() {
  return kScreens;
}

const char* ScreenName(Screen screen) {
  const ScreenEntry* entry = EntryOf(screen);
  return entry ? entry->name : "(no screen)";
}

Screen RunScreen(Program& program, Screen screen) {
  const ScreenEntry* entry = EntryOf(screen);
  if (!entry) return Screen::Title;
  // A null function makes the id name itself, which is how Quit reaches the test in RunScreens.
  return entry->run ? entry->run(program) : screen;
}

int RunScreens(Program& program, Screen first, ScreenRunner run) {
  Screen next = first;
  for (;;) {
    // Kept apart from next because the handlers need the screen that failed: if QuitProgram
    // throws, next is already Quit.
    const Screen running = next;
    try {
      TellShowing(program, ScreenName(running));
      next = run(program, running);
      if (next == Screen::Quit) {
        QuitProgram(program);
        return 0;
      }
    } catch (const GoTo& go) {
      // A GoTo to Quit takes one more turn: RunScreen returns Quit for it and the test above ends
      // the loop.
      next = go.next;
    } catch (const PrinterFault& fault) {
      program.error_code = fault.code;
      program.error_screen = running;
      // ErrorScreen goes back to this screen after Enter, except for codes 52, 53 and 64, which
      // lead to a design-file dialogue.
      program.error_resume = fault.resume;
      next = Screen::Error;
    } catch (const RunError& error) {
      program.error_code = error.code;
      program.error_screen = running;
      // Replaces a resume screen left by an earlier PrinterFault, since ErrorScreen resets it only
      // on its Enter path.
      program.error_resume = Screen::Title;
      next = Screen::Error;
    } catch (const std::bad_alloc&) {
      program.error_code = err::kOutOfMemory;
      program.error_screen = running;
      program.error_resume = Screen::Title;
      next = Screen::Error;
    } catch (const EndProgram& end) {
      return end.status;
    }
  }
}

int RunProgram(Backend& backend, const Options& options) {
  // The first start-up runs as a restart does, inside the dispatcher, so
  // that any failure in it reaches the error screen too.
  Program program(backend, options);
  const int status = RunScreens(program, Screen::Restart);
  // Reached after Quit and after EndProgram alike, while program still holds the last picture.
  backend.ProgramEnded(program.video);
  return status;
}

}  // namespace morva
