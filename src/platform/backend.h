#pragma once

#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/key_codes.h"
#include "platform/video.h"

namespace morva {

// Unwinds to the dispatcher to end the program with a status: the window was
// closed, or a headless script was used up.
struct EndProgram {
  int status = 0;
};

// What the program needs from the machine it shows its screens on. The
// program owns the Video memory and hands it to Present; the backend only
// reads it. Call order: the program draws into Video, then ReadKey calls
// Present and PollKey in turn until a key is returned or the screen polls
// again; Delay calls TimeOfDay and Pause in turn.
class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the current video memory (the window) or notes it for a snapshot
  // (headless).
  virtual void Present(const Video& video) = 0;

  // The next key waiting, or 0 when none. A window with no key waiting waits
  // a few milliseconds for one, so that polling loops stay cheap. May throw
  // EndProgram.
  virtual KeyCode PollKey() = 0;

  // Seconds since local midnight, with fractions: the machine's clock unless
  // the backend keeps its own.
  virtual double TimeOfDay() {
    const LocalTime local = LocalNow();
    return SecondsOfDay(local.at, local.fraction_s);
  }

  // Lets up to the given number of seconds pass while a Delay waits: the
  // window sleeps, a headless session advances its virtual clock.
  virtual void Pause(double seconds) = 0;

  // The local date and time: the machine's unless the backend keeps its own.
  virtual DateTime Now() { return LocalNow().at; }

  virtual void Bell() = 0;

  // A short line about what the program is doing or has just done, such as
  // where a print went, shown beside the program's name (the window's
  // title) until the next key is read. An empty text takes it away. A
  // backend without such a line ignores it.
  virtual void ShowStatus(const std::string& text) { (void)text; }

  // Names what is showing whenever that changes, so that a backend can show
  // the keys it reads: a screen by its name in the dispatcher's table
  // ("Title", "BodePlot"), or what stands over it while it is up
  // ("StepResponse", "LoopTypeMenu", "DetectorMenu", "HelpPage",
  // "FormulaSheet", "DesignWarning", "SaveDesignFile"), or a number field as "NumberField" followed
  // by the extra keys it reads ("F1" a test value, "H" a help page, "R" a new start, and "Esc:menu"
  // or "Esc:back"). A backend that shows no keys ignores it.
  virtual void ScreenShown(std::string_view name) { (void)name; }

  // Called again and again, every few tens of milliseconds, while the
  // program waits on something that is neither a key nor a Delay (a printer
  // that takes no bytes). Answers what the window asks meanwhile: it is
  // redrawn when exposed, and keys wait in the queue. Returns at once; may
  // throw EndProgram when the window is closed, which abandons the wait.
  virtual void WhileWaiting() {}

  // Called once when the program has ended, however it ended, with the
  // screen it ended on; nothing is presented or polled afterwards.
  virtual void ProgramEnded(const Video& video) { (void)video; }
};

}  // namespace morva
