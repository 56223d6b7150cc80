#include "app/dispatcher.h"

#include <memory>
#include <new>

#include "app/error_screen.h"
#include "app/loop_type_menu.h"
#include "app/selection_method_menu.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "platform/run_error.h"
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

Screen RunScreen(Program& program, Screen screen) {
  switch (screen) {
    case Screen::Title:
      return TitleScreen(program);
    case Screen::LoopTypeMenu:
      return LoopTypeMenu(program);
    case Screen::SelectionMethodMenu:
      return SelectionMethodMenu(program);
    case Screen::Error:
      return ErrorScreen(program);
    case Screen::Restart: {
      Backend& backend = *program.backend;
      const Options options = program.options;
      std::unique_ptr<GraphicsText> title_fonts = std::move(program.title_fonts);
      program = Program(backend, options);
      program.title_fonts = std::move(title_fonts);
      StartUp(program);
      return Screen::Title;
    }
    case Screen::NewDesignEntry:
      return NewDesignEntry(program);
    case Screen::OldDesignEntry:
      return OldDesignEntry(program);
    case Screen::DesignChain:
      return DesignChain(program);
    case Screen::SelectR2:
      return SelectR2(program);
    case Screen::SelectR2ThenPlot:
      return SelectR2ThenPlot(program);
    case Screen::ShowComponents:
      return ShowComponents(program);
    case Screen::BodePlot:
      return BodePlot(program);
    case Screen::Quit:
      return Screen::Quit;
    case Screen::ChangeValues:
      return ChangeValues(program);
    case Screen::Results:
      return ShowResults(program);
    case Screen::OptionMenu:
      return OptionMenu(program);
    case Screen::CircuitDescription:
      return CircuitDescription(program);
    case Screen::LoadDesignFile:
      return LoadDesignFile(program);
    case Screen::SaveDesignFile:
      return SaveDesignFileScreen(program);
  }
  return Screen::Title;
}

int RunScreens(Program& program, Screen first, ScreenRunner run) {
  Screen next = first;
  for (;;) {
    const Screen running = next;
    try {
      next = run(program, running);
      if (next == Screen::Quit) {
        QuitProgram(program);
        return 0;
      }
    } catch (const GoTo& go) {
      next = go.next;
    } catch (const RunError& error) {
      program.error_code = error.code;
      program.error_screen = running;
      next = Screen::Error;
    } catch (const std::bad_alloc&) {
      program.error_code = err::kOutOfMemory;
      program.error_screen = running;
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
  backend.ProgramEnded(program.video);
  return status;
}

}  // namespace morva
