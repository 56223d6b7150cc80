#include "app/dispatcher.h"

#include <new>

#include "app/error_screen.h"
#include "app/title_screen.h"
#include "platform/run_error.h"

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
      program = Program(backend, options);
      StartUp(program);
      return Screen::Title;
    }
    case Screen::Quit:
      return Screen::Quit;
    // Roads into screens that are not built yet lead back to the title.
    case Screen::NewDesignEntry:
    case Screen::OldDesignEntry:
    case Screen::LoadDesignFile:
    case Screen::SaveDesignFile:
    case Screen::DesignChain:
    case Screen::SelectR2:
    case Screen::SelectR2ThenPlot:
    case Screen::ShowComponents:
    case Screen::BodePlot:
    case Screen::Results:
    case Screen::ChangeValues:
    case Screen::CircuitDescription:
      return Screen::Title;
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
  return RunScreens(program, Screen::Restart);
}

}  // namespace morva
