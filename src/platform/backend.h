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

// What the program needs from the machine it shows its screens on. Four
// backends implement it, all in platform/: the window (sdl/, a module loaded
// only when the window opens), the web page (web/), the headless session
// (script/) and the batch backend that draws a plot screen for `morva plot`
// (batch/). All calls come from the program's one thread.
//
// The program owns the Video memory and hands it to Present and
// ProgramEnded; the backend only reads it, during the call. A frame: the
// program draws into Video, then ReadKey calls Present and PollKey in turn
// until a key is returned or the screen polls again; Delay calls TimeOfDay
// and Pause in turn until its time has passed; a print job that waits on its
// printer calls WhileWaiting; the dispatcher calls ProgramEnded last.
class Backend {
 public:
  virtual ~Backend() = default;

  // Called by ReadKey before each poll for a key, and by a screen that must
  // be seen without reading a key: before a Delay (the error screen, the
  // default R2, a file dialogue's message) and the last screen before the
  // program ends.
  // Shows the current video memory (the window, the page) or notes it for a
  // snapshot (headless); returns without waiting for the screen.
  virtual void Present(const Video& video) = 0;

  // Called by ReadKey after Present, again and again while a screen's key
  // loop waits for a key. The next key waiting, or 0 when none. A window
  // with no key waiting waits a few milliseconds for one, so that polling
  // loops stay cheap; the page yields to the browser. May throw EndProgram
  // (the window was closed, a headless script was used up).
  virtual KeyCode PollKey() = 0;

  // Called by Delay when it starts and after each Pause, to learn how much
  // of its time has passed. Seconds since local midnight, with fractions:
  // the machine's clock unless the backend keeps its own (a headless
  // session's and the batch backend's clock is virtual). Does not block.
  virtual double TimeOfDay() {
    const LocalTime local = LocalNow();
    return SecondsOfDay(local.at, local.fraction_s);
  }

  // Called by Delay while its time has not passed, with what is left of it.
  // Lets up to the given number of seconds pass: the window sleeps (and may
  // return early, answering its events), a headless session advances its
  // virtual clock at once.
  virtual void Pause(double seconds) = 0;

  // Called once for each printed report, for the date and time of its
  // header. The local date and time: the machine's unless the backend keeps
  // its own (a headless session's --now). Does not block.
  virtual DateTime Now() { return LocalNow().at; }

  // Called by Beep, when a screen refuses a key or warns. Sounds the bell,
  // or notes it; returns at once.
  virtual void Bell() = 0;

  // Called by a print job when it has ended or failed, with a short line
  // about it, such as where the print went, shown beside the program's
  // name (the window's or the page's title) until the next key is read. An
  // empty text takes it away. A backend without such a line ignores it.
  virtual void ShowStatus(const std::string& text) { (void)text; }

  // Called by the step response and the option menu as they come up, with
  // a key they take beyond those they show ("A: acquisition"), and with an
  // empty text as they go. The hint is named in the title after the status
  // line until another hint. Returns at once; a backend without a title
  // ignores it.
  virtual void ShowKeyHint(const std::string& text) { (void)text; }

  // Called by the dispatcher as it runs each screen, and by a pop-up, a
  // number field or the plot screen while it is up. Names what is showing
  // whenever that changes, so that a backend can show the keys it reads: a
  // screen by its name in the dispatcher's table ("Title", "BodePlot"), or
  // what stands over it while it is up ("StepResponse", "LoopTypeMenu",
  // "DetectorMenu", "HelpPage", "FormulaSheet", "DesignWarning",
  // "SaveDesignFile", "AcquisitionOffset"), or a number field as "NumberField" followed by the
  // extra keys it reads ("F1" a test value, "H" a help page, "R" a new
  // start, and "Esc:menu" or "Esc:back"). Returns at once. A backend that
  // shows no keys ignores it.
  virtual void ScreenShown(std::string_view name) { (void)name; }

  // Called by a printer channel again and again, every few tens of
  // milliseconds, while the program waits on something that is neither a
  // key nor a Delay (a printer that takes no bytes). Answers what the
  // window asks meanwhile: it is redrawn when exposed, and keys wait in the
  // queue. Returns at once; may throw EndProgram when the window is closed,
  // which abandons the wait.
  virtual void WhileWaiting() {}

  // Called once by the dispatcher when the program has ended, however it
  // ended, with the screen it ended on; nothing is presented or polled
  // afterwards.
  virtual void ProgramEnded(const Video& video) { (void)video; }
};

}  // namespace morva
