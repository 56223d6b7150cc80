// A random but valid walk through every screen of MORVA, from a seed: the
// program runs in this process and, each time it asks for a key, the walk
// looks at the screen it shows and presses a key that screen takes, as a
// user would: menus, entry fields with good and bad numbers, warnings
// answered both ways, the plots with every key, the results and their
// option menu, change values, saving and loading in a scratch folder (with
// files there that cannot be loaded), help pages, the circuit pages and
// error screens. The walk is written out as a headless key script, so that
// any run can be replayed with `morva --headless --script`.
//
//   morva_soak [--seed N] [--keys N] [--dir DIR] [--script FILE] [--replay MORVA]
//              [--plant-leak BYTES_PER_KEY]
//
// It checks, and reports, that the program neither crashes nor hangs (every
// key is asked for, none waits more than a minute), that the memory in use
// at the end is within 512 KiB of the memory in use when every screen had
// been reached once, that every screen was reached, and that every saved
// design file loads back to the design it was saved from. With --replay it then plays
// the script through the given program in a fresh folder made ready the
// same way, which must end with status 0 and leave the same design files.
// --plant-leak keeps that many bytes more for every key, to show that the
// memory check finds a leak. The status is 0 when every check holds.

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatcher.h"
#include "files/design_file.h"
#include "platform/backend.h"
#include "platform/key_codes.h"
#include "platform/run_error.h"
#include "platform/script/script.h"
#include "program/program.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVA_SOAK_ASAN 1
#endif
#endif
#if defined(MORVA_SOAK_ASAN)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace morva;
namespace fs = std::filesystem;

constexpr std::size_t kMostGrowthBytes = 512 * 1024;
constexpr unsigned kMostSecondsPerKey = 60;
constexpr const char* kNow = "2026-12-24 10:30:00";

// --- Measuring ---------------------------------------------------------

std::size_t LiveHeapBytes() {
#if defined(MORVA_SOAK_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

long g_keys_answered = 0;

// Ends the walk when the program has asked for no key for a minute.
void OnHang(int) {
  char line[128];
  const int n = std::snprintf(line, sizeof line,
                              "morva_soak: no key asked for in %u s after key %ld: a hang\n",
                              kMostSecondsPerKey, g_keys_answered);
  if (n > 0) (void)!::write(2, line, static_cast<std::size_t>(n));
  ::_exit(3);
}

// --- What the screen shows ---------------------------------------------

char CellAt(const Video& video, int row, int column) {
  const auto ch = video.InGraphicsMode() ? video.Graphics().CellAt(row, column).ch
                                         : video.Text().At(row, column).ch;
  return static_cast<char>(ch);
}

std::string RowOf(const Video& video, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text += CellAt(video, row, column);
  return text;
}

bool At(const Video& video, int row, int column, std::string_view text) {
  return RowOf(video, row).compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
}

bool OnRow(const Video& video, int row, std::string_view text) {
  return RowOf(video, row).find(text) != std::string::npos;
}

// The places of the walk: what the screen asks for.
enum class Place {
  Title,
  LoopType,
  SelectionMethod,
  NewDesignField,
  OldDesignField,
  Detector,
  Warning,
  HelpPage,
  FormulaSheet,
  SelectR2,
  Components,
  StandardValue,
  BodePlot,
  StepResponse,
  OptionMenu,
  ChangeValues,
  ChangeValueField,
  SaveDialogue,
  LoadDialogue,
  CircuitPages,
  Acquisition,
  AcquisitionField,
  ErrorScreen,
  Unknown,
};

constexpr std::array<const char*, 24> kPlaceNames = {"title",
                                                     "loop type menu",
                                                     "selection method menu",
                                                     "new design field",
                                                     "old design field",
                                                     "detector pop-up",
                                                     "warning",
                                                     "help page",
                                                     "formula sheet",
                                                     "R2 selection",
                                                     "component screen",
                                                     "standard value field",
                                                     "Bode plot",
                                                     "step response",
                                                     "results and option menu",
                                                     "change values",
                                                     "change values field",
                                                     "save dialogue",
                                                     "load dialogue",
                                                     "circuit pages",
                                                     "acquisition",
                                                     "acquisition offset field",
                                                     "error screen",
                                                     "unknown"};

Place PlaceOf(const Video& v) {
  // Pop-ups first: they stand over the screen they interrupt.
  if (At(v, 8, 29, " ***** Warning ***** ")) return Place::Warning;
  if (At(v, 8, 29, " Select Detector Type ")) return Place::Detector;
  if (OnRow(v, 23, " <CR> TO ENTER DATA ")) return Place::HelpPage;
  if (At(v, 23, 20, " <CR> To Exit Help ")) return Place::FormulaSheet;
  if (v.InGraphicsMode()) {
    if (At(v, 2, 50, "BODE PLOT UTILITY")) return Place::BodePlot;
    if (At(v, 2, 52, "STEP RESPONSE")) return Place::StepResponse;
    if (At(v, 2, 52, "ACQUISITION")) {
      return OnRow(v, 25, "Offset (HZ) ?") ? Place::AcquisitionField : Place::Acquisition;
    }
    if (At(v, 23, 10, "Esc to Return")) return Place::CircuitPages;
    return Place::Title;
  }
  if (At(v, 10, 33, "Error # ")) return Place::ErrorScreen;
  if (At(v, 8, 29, " Enter 2nd Order Type ")) return Place::LoopType;
  if (At(v, 8, 31, " Selection Method ")) return Place::SelectionMethod;
  if (At(v, 17, 57, " Select Option ")) return Place::OptionMenu;
  if (At(v, 20, 19, "Enter New Design File Name")) return Place::SaveDialogue;
  if (At(v, 20, 16, "Enter Design File Name (.MRV assumed)")) return Place::LoadDialogue;
  if (At(v, 6, 23, " Enter Parameter you want changed ")) {
    return OnRow(v, 18, "Enter") ? Place::ChangeValueField : Place::ChangeValues;
  }
  if (At(v, 12, 35, "eSelect R2")) return Place::Components;
  if (OnRow(v, 13, "Enter Standard") || OnRow(v, 14, "Enter Standard") ||
      OnRow(v, 15, "Enter Standard")) {
    return Place::StandardValue;
  }
  if (At(v, 14, 20, "Select standard value for R2 (Ohms)")) return Place::SelectR2;
  if (At(v, 6, 27, " INPUT DESIGN PARAMETERS ")) return Place::NewDesignField;
  if (At(v, 5, 25, " Enter Values for Old Design ")) return Place::OldDesignField;
  return Place::Unknown;
}

// The value a user would type into the field whose prompt stands on a row.
double TypicalValue(const std::string& prompt) {
  static const std::pair<const char*, double> kTypical[] = {
      {"(BW)", 10000},    {"3db BW", 10000}, {"(DF)", 0.707},  {"Damping", 0.707}, {"(KV)", 5e6},
      {"KV of", 5e6},     {"(KD)", 0.796},   {"KD of", 0.796}, {"(KA)", 10},       {"KA of", 10},
      {"(KO)", 1e5},      {"KO ", 1e5},      {"(N)", 400},     {"Division", 400},  {"(FR)", 5e5},
      {"Reference", 5e5}, {"C1", 4.7e-8},    {"R2", 1000},     {"R1", 15000},
  };
  for (const auto& [word, value] : kTypical) {
    if (prompt.find(word) != std::string::npos) return value;
  }
  return 1000;
}

// --- The walk ------------------------------------------------------------

// The keys of the walk as a headless key script: named keys by their
// names, typed characters in quoted texts, a line for each Enter. Written
// as the walk goes, so that the walk holds no more memory at the end than
// at the start.
class ScriptWriter {
 public:
  explicit ScriptWriter(std::ostream& out) : out_(out) {}
  void Add(KeyCode k) {
    // A blank goes into the quoted text like any character.
    const std::optional<std::string> named = k == key::kSpace ? std::nullopt : KeyNameOf(k);
    if (named) {
      End();
      out_ << (line_start_ ? "" : " ") << *named;
      line_start_ = false;
      if (k == key::kEnter) {
        out_ << '\n';
        line_start_ = true;
      }
      return;
    }
    if (!quoting_) {
      out_ << (line_start_ ? "\"" : " \"");
      quoting_ = true;
      line_start_ = false;
    }
    if (k == '"' || k == '\\') out_ << '\\';
    out_ << static_cast<char>(k);
  }
  // Closes a quoted text left open.
  void End() {
    if (quoting_) out_ << '"';
    quoting_ = false;
  }

 private:
  std::ostream& out_;
  bool quoting_ = false;
  bool line_start_ = true;
};

// A design saved by the walk: what its file must hold.
struct SavedDesign {
  fs::path file;
  DesignRecord record;
  std::optional<std::string> before;  // the file's bytes before the save
};

struct Report {
  long keys = 0;
  std::array<long, kPlaceNames.size()> visits{};
  std::map<std::string, int> answers;  // warning answers, plot keys and the like
  // The memory is first measured when every place has been reached once:
  // the first visit of a screen may keep what it builds for good (a font
  // rasterised, a table filled), which is no leak.
  long mark_keys = 0;  // 0 until the mark is taken
  std::size_t heap_at_mark = 0, heap_at_end = 0;
  std::size_t rss_at_mark = 0, rss_at_end = 0;
  int saves = 0;
  int failed_saves = 0;
  std::vector<std::string> problems;
};

// Every place of the walk but "unknown" has had a key chosen in it.
bool EveryPlaceReached(const Report& report) {
  for (std::size_t p = 0; p + 1 < kPlaceNames.size(); ++p) {
    if (report.visits[p] == 0) return false;
  }
  return true;
}

class SoakBackend : public Backend {
 public:
  SoakBackend(std::uint32_t seed, long keys, std::ostream& script, Report& report,
              std::size_t planted_bytes_per_key)
      : rng_(seed),
        limit_(keys),
        report_(report),
        script_(script),
        planted_bytes_per_key_(planted_bytes_per_key) {}
  void Attach(Program& program) { program_ = &program; }

  void Present(const Video& video) override { shown_ = &video; }
  KeyCode PollKey() override;
  double TimeOfDay() override { return std::fmod(kStartOfDay_s + elapsed_s_, 86400.0); }
  void Pause(double seconds) override {
    if (std::isfinite(seconds) && seconds > 0) elapsed_s_ += seconds;
  }
  DateTime Now() override { return DateTime{2026, 12, 24, 10, 30, 0}; }
  void Bell() override {}

  void EndScript() { script_.End(); }
  const std::map<fs::path, DesignRecord>& Saved() const { return saved_; }

 private:
  static constexpr double kStartOfDay_s = 10 * 3600 + 30 * 60;

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  void Press(KeyCode k) { plan_.push_back(k); }
  void Type(const std::string& text) {
    for (char c : text) Press(static_cast<unsigned char>(c));
  }
  void Note(const std::string& what) { ++report_.answers[what]; }

  void Plan(Place place, const Video& video);
  void PlanNumber(const std::string& prompt, bool test_value_key);
  void PlanName(bool saving);
  void CheckSave();

  std::mt19937 rng_;
  long limit_;
  Report& report_;
  Program* program_ = nullptr;
  const Video* shown_ = nullptr;
  std::vector<KeyCode> plan_;
  std::size_t next_in_plan_ = 0;
  ScriptWriter script_;
  double elapsed_s_ = 0;
  std::optional<SavedDesign> pending_save_;
  std::map<fs::path, DesignRecord> saved_;
  Place last_place_ = Place::Unknown;
  int repeats_ = 0;
  // A leak planted on purpose, to show that the check finds one.
  std::size_t planted_bytes_per_key_ = 0;
  std::vector<std::string> planted_;
  static constexpr int kMostRepeats = 500;
};

KeyCode SoakBackend::PollKey() {
  ::alarm(kMostSecondsPerKey);
  // A save is looked at once the keys of its name, Enter last, are used.
  if (pending_save_ && next_in_plan_ >= plan_.size()) CheckSave();
  if (report_.mark_keys == 0 && EveryPlaceReached(report_)) {
    report_.mark_keys = report_.keys;
    report_.heap_at_mark = LiveHeapBytes();
    report_.rss_at_mark = ResidentBytes();
  }
  if (planted_bytes_per_key_ > 0) planted_.emplace_back(planted_bytes_per_key_, 'x');
  if (report_.keys >= limit_) {
    report_.heap_at_end = LiveHeapBytes();
    report_.rss_at_end = ResidentBytes();
    ::alarm(0);
    throw EndProgram{0};
  }
  if (next_in_plan_ >= plan_.size()) {
    plan_.clear();
    next_in_plan_ = 0;
    const Place place = shown_ ? PlaceOf(*shown_) : Place::Unknown;
    ++report_.visits[static_cast<std::size_t>(place)];
    // A walk that keeps choosing keys in one place without getting on has
    // misread the screen; it ends there rather than run on unnoticed.
    repeats_ = place == last_place_ ? repeats_ + 1 : 0;
    last_place_ = place;
    if (repeats_ >= kMostRepeats) {
      report_.problems.push_back("after key " + std::to_string(report_.keys) +
                                 " the walk is stuck at the " +
                                 kPlaceNames[static_cast<std::size_t>(place)]);
      report_.heap_at_end = LiveHeapBytes();
      report_.rss_at_end = ResidentBytes();
      ::alarm(0);
      throw EndProgram{0};
    }
    Plan(place, *shown_);
  }
  const KeyCode k = plan_[next_in_plan_++];
  script_.Add(k);
  ++report_.keys;
  g_keys_answered = report_.keys;
  return k;
}

void SoakBackend::PlanNumber(const std::string& prompt, bool test_value_key) {
  const int how = Pick(100);
  if (test_value_key && how < 25) {
    Press(key::kF1);
    Press(key::kEnter);
    return;
  }
  if (how < 30) {
    // Not a number the field takes: it beeps and asks again.
    static const char* const kBad[] = {"0", "-5", "E3", "1E99", ".", "-", "0.0E-7"};
    Type(kBad[Pick(7)]);
    Press(key::kEnter);
    Note("bad number");
    return;
  }
  if (how < 34) {
    Type("12");
    Press(key::kBackspace);  // emptied; the number starts again
  }
  if (how < 37) {
    Press('H');  // its help page, then on with the field
    return;
  }
  double value = TypicalValue(prompt);
  std::uniform_real_distribution<double> spread(-0.5, 0.5);
  std::uniform_real_distribution<double> wide(-3, 3);
  std::uniform_real_distribution<double> extreme(-30, 30);
  const int range = Pick(100);
  value *= std::pow(10.0, range < 80 ? spread(rng_) : range < 95 ? wide(rng_) : extreme(rng_));
  char text[32];
  std::snprintf(text, sizeof text, "%.*G", 1 + Pick(6), value);
  std::string typed;
  for (const char* c = text; *c; ++c) {
    if (*c != '+') typed += *c;
  }
  Type(typed);
  Press(key::kEnter);
}

void SoakBackend::PlanName(bool saving) {
  static const char* const kSaveNames[] = {"S0", "S1", "S2", "S3", "s4", "S5"};
  static const char* const kLoadOnly[] = {"GOOD", "SHORT",  "WORD", "ZERO",
                                          "BIG",  "FOLDER", "FIFO", "NOSUCH"};
  const int how = Pick(100);
  std::string name;
  if (how < 6) {
    name = "";  // leaves the dialogue
  } else if (how < 10) {
    name = saving ? "A?B" : "A*B";  // no name a design file may have
  } else if (saving && how < 14) {
    name = "NOSUCH/X";  // a folder that is not there
  } else if (saving || how < 55) {
    name = kSaveNames[Pick(6)];
  } else {
    name = kLoadOnly[Pick(8)];
  }
  if (Chance(10) && !name.empty()) {
    Type(name + "Q");
    Press(key::kBackspace);
  } else {
    Type(name);
  }
  Press(key::kEnter);
  if (saving && !name.empty()) {
    try {
      SavedDesign save;
      save.file = fs::current_path() / DesignFileName(name);
      save.record = program_->record;
      std::error_code ec;
      if (fs::is_regular_file(save.file, ec)) {
        std::ifstream in(save.file, std::ios::binary);
        save.before = std::string(std::istreambuf_iterator<char>(in), {});
      }
      pending_save_ = save;
    } catch (const RunError&) {
      // A name the dialogue refuses: no file is written.
    }
  }
}

// The first key after a save: the file holds the design it was saved from,
// or, when the save failed, what it held before; never anything else.
void SoakBackend::CheckSave() {
  const SavedDesign save = *pending_save_;
  pending_save_.reset();
  const std::string wanted = DesignFileText(CollectDesignValues(save.record));
  std::string now;
  std::error_code ec;
  const bool exists = fs::is_regular_file(save.file, ec);
  if (exists) {
    std::ifstream in(save.file, std::ios::binary);
    now = std::string(std::istreambuf_iterator<char>(in), {});
  }
  ++report_.saves;
  if (exists && now == wanted) {
    saved_[save.file] = save.record;
    return;
  }
  ++report_.failed_saves;
  const bool unchanged = save.before ? exists && now == *save.before : !exists;
  if (!unchanged) {
    report_.problems.push_back("after key " + std::to_string(report_.keys) + " " +
                               save.file.filename().string() +
                               " holds neither the saved design nor what it held before");
  }
}

void SoakBackend::Plan(Place place, const Video& v) {
  const std::string prompt = RowOf(v, v.Text().Row());
  switch (place) {
    case Place::Title: {
      const int how = Pick(100);
      Press(how < 40 ? key::kF1 : how < 85 ? key::kF2 : how < 95 ? key::kF3 : 'x');
      break;
    }
    case Place::LoopType: {
      const int how = Pick(100);
      Press(how < 48 ? '1' : how < 95 ? '2' : key::kEsc);
      break;
    }
    case Place::SelectionMethod: {
      const int how = Pick(100);
      Press(how < 40 ? 'm' : how < 95 ? 'S' : key::kEsc);
      break;
    }
    case Place::NewDesignField:
      if (Chance(1)) {
        Press(Chance(50) ? 'R' : key::kEsc);  // start again, or back to the title
      } else {
        PlanNumber(prompt, true);
      }
      break;
    case Place::OldDesignField:
      if (Chance(1)) {
        Press(key::kEsc);
      } else {
        PlanNumber(prompt, false);
      }
      break;
    case Place::StandardValue:
      PlanNumber(prompt, true);
      break;
    case Place::SelectR2:
      if (Chance(30)) {
        Press(key::kEsc);  // the default R2, or change values when one is chosen
      } else {
        PlanNumber("R2", true);
      }
      break;
    case Place::ChangeValueField:
      PlanNumber(RowOf(v, 18), false);
      break;
    case Place::Detector:
      Press(Chance(30) ? key::kEnter : '1' + Pick(6));
      break;
    case Place::Warning:
      if (Chance(10)) Press('x');  // a key the warning does not know
      if (Chance(50)) {
        Press(key::kEnter);
        Note("warning answered with Enter");
      } else {
        Press(key::kF10);
        Note("warning answered with F10");
      }
      break;
    case Place::HelpPage:
      if (Chance(30)) Type("12x");  // written nowhere
      Press(key::kEnter);
      break;
    case Place::FormulaSheet: {
      const int how = Pick(100);
      Press(how < 30 ? key::kPgDn : how < 50 ? key::kPgUp : how < 60 ? key::kEsc : key::kEnter);
      break;
    }
    case Place::Components: {
      const int how = Pick(100);
      Press(how < 50 ? key::kEnter : how < 70 ? 'S' : how < 85 ? 'R' : how < 95 ? 'H' : 'x');
      break;
    }
    case Place::BodePlot:
    case Place::StepResponse: {
      static const KeyCode kPlotKeys[] = {key::kUp,    key::kDown,  key::kPgUp, key::kPgDn,
                                          key::kLeft,  key::kRight, key::kTab,  key::kShiftF1,
                                          key::kEnter, 'x'};
      const int which = Chance(15) ? 8 : Pick(10);
      if (place == Place::StepResponse && Chance(5)) {
        Press('a');
        Note("step response A");
        break;
      }
      Press(kPlotKeys[which]);
      Note(std::string(place == Place::BodePlot ? "Bode plot " : "step response ") +
           KeyNameOf(kPlotKeys[which]).value_or("other"));
      break;
    }
    case Place::Acquisition: {
      // The limit search takes a second or so: seldom.
      static const KeyCode kKeys[] = {key::kUp,  key::kDown,    key::kPgUp,  key::kPgDn, 'o',
                                      key::kTab, key::kShiftF1, key::kEnter, 'x'};
      if (Chance(2)) {
        Press('l');
        Note("acquisition L");
        break;
      }
      const KeyCode k = kKeys[Pick(9)];
      Press(k);
      Note(std::string("acquisition ") + KeyNameOf(k).value_or("other"));
      break;
    }
    case Place::AcquisitionField:
      PlanNumber("Offset", false);
      break;
    case Place::OptionMenu: {
      const int how = Pick(100);
      if (how < 8) {
        Press(key::kShiftF1);
      } else if (how < 18) {
        Press(key::kF2);
      } else if (how < 38) {
        Press(key::kF3);
      } else if (how < 53) {
        Press(key::kF4);
      } else if (how < 85) {
        Press(key::kF5);
      } else if (how < 94) {
        Press('H');
      } else if (how < 97) {
        Press('a');
      } else {
        Press('x');
      }
      break;
    }
    case Place::ChangeValues: {
      const int how = Pick(100);
      if (how < 70) {
        Press("ABCDEFGHIJK"[Pick(11)]);
      } else if (how < 85) {
        Press('P');
      } else if (how < 97) {
        Press(key::kEsc);
      } else {
        Press('z');
      }
      break;
    }
    case Place::SaveDialogue:
      PlanName(true);
      break;
    case Place::LoadDialogue:
      PlanName(false);
      break;
    case Place::CircuitPages: {
      const int how = Pick(100);
      Press(how < 45 ? key::kEnter : how < 85 ? key::kEsc : key::kF1);
      break;
    }
    case Place::ErrorScreen:
      if (Chance(20)) Type("ok");
      Press(key::kEnter);
      Note("error screen");
      break;
    case Place::Unknown:
      report_.problems.push_back("after key " + std::to_string(report_.keys) +
                                 " a screen the walk does not know:\n" + [&v] {
                                   std::string rows;
                                   for (int r = 1; r <= 25; ++r) rows += RowOf(v, r) + "\n";
                                   return rows;
                                 }());
      Press(key::kEnter);
      break;
  }
}

// --- The folder ----------------------------------------------------------

// The scratch folder: design files that load, and files of design-file
// names that cannot be loaded for every reason there is.
void MakeReady(const fs::path& dir) {
  fs::create_directories(dir);
  const auto write = [&dir](const char* name, const char* text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  };
  write("GOOD.MRV",
        "15000\r\n4.70000003360838D-08\r\n1000\r\n10\r\n.796000003814697\r\n100000\r\n"
        "4999999.9147092\r\n500000\r\n400\r\n0\r\n1\r\n");
  write("SHORT.MRV", "15000\r\n4.7E-08\r\n1000\r\n");
  write("WORD.MRV",
        "15000\r\nfifteen\r\n1000\r\n10\r\n.796\r\n1\r\n5E6\r\n5E5\r\n400\r\n0\r\n1\r\n");
  write("ZERO.MRV",
        "15000\r\n0\r\n1000\r\n10\r\n.796\r\n100000\r\n5E6\r\n5E5\r\n400\r\n0\r\n1\r\n");
  write("BIG.MRV", "1E39\r\n4.7E-08\r\n1000\r\n10\r\n.796\r\n1\r\n5E6\r\n5E5\r\n400\r\n0\r\n1\r\n");
  fs::create_directory(dir / "FOLDER.MRV");
  if (::mkfifo((dir / "FIFO.MRV").c_str(), 0644) != 0) {
    throw std::runtime_error("cannot make a FIFO in " + dir.string());
  }
}

fs::path MakeScratchDir(const char* what) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("morva-soak-") + what + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The design files of a folder and their bytes.
std::map<std::string, std::string> DesignFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), dir).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Plays the script through the program in `dir`; its exit status, or -1.
int Replay(const std::string& morva, const fs::path& dir, const fs::path& script, long keys) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A replay that hangs is ended: a minute, and a second for every
    // thousand keys (a million keys take about two minutes).
    ::alarm(static_cast<unsigned>(60 + keys / 1000));
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    std::vector<std::string> args = {morva,    "--headless", "--script", script.string(),
                                     "--now",  kNow,         "--lpt1",   "/dev/null",
                                     "--lpt2", "/dev/null",  "--out",    dir.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(morva.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string Kib(std::size_t bytes) {
  return std::to_string((bytes + 512) / 1024) + " KiB";
}

std::string Growth(std::size_t from, std::size_t to) {
  const long long d = static_cast<long long>(to) - static_cast<long long>(from);
  return (d >= 0 ? "+" : "-") + Kib(static_cast<std::size_t>(d >= 0 ? d : -d));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 1;
  long keys = 5000;
  std::optional<fs::path> dir;
  std::optional<fs::path> script_file;
  std::optional<std::string> replay;
  std::size_t planted_bytes_per_key = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "morva_soak: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed") {
      seed = static_cast<std::uint32_t>(std::stoul(value()));
    } else if (a == "--keys") {
      keys = std::stol(value());
    } else if (a == "--dir") {
      dir = fs::absolute(value());
    } else if (a == "--script") {
      script_file = fs::absolute(value());
    } else if (a == "--replay") {
      replay = fs::absolute(value()).string();
    } else if (a == "--plant-leak") {
      planted_bytes_per_key = std::stoul(value());
    } else {
      std::fprintf(stderr,
                   "usage: morva_soak [--seed N] [--keys N] [--dir DIR] [--script FILE] "
                   "[--replay MORVA] [--plant-leak BYTES_PER_KEY]\n");
      return 2;
    }
  }
  const bool own_dir = !dir;
  if (!dir) dir = MakeScratchDir("walk");
  MakeReady(*dir);
  if (!script_file) script_file = *dir / "soak.script";

  ::signal(SIGALRM, OnHang);
  Report report;
  int status = -1;
  {
    const fs::path here = fs::current_path();
    fs::current_path(*dir);
    std::ofstream script(*script_file);
    script << "# morva_soak --seed " << seed << " --keys " << keys << ", to be played with --now \""
           << kNow << "\" --lpt1 /dev/null --lpt2 /dev/null\n";
    SoakBackend backend(seed, keys, script, report, planted_bytes_per_key);
    Options options;
    options.printers.lpt1 = "/dev/null";
    options.printers.lpt2 = "/dev/null";
    Program program(backend, options);
    backend.Attach(program);
    status = RunScreens(program, Screen::Restart);
    fs::current_path(here);
    backend.EndScript();
    script << "\n";
    script.close();
    if (!script) report.problems.push_back("the script could not be written");

    // Every design saved loads back to the design it was saved from.
    for (const auto& [file, record] : backend.Saved()) {
      DesignRecord loaded;
      try {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        StoreDesignValues(ParseDesignFile(text), loaded);
      } catch (const RunError& e) {
        report.problems.push_back(file.filename().string() + " does not load: error " +
                                  std::to_string(e.code));
        continue;
      }
      if (CollectDesignValues(loaded) != CollectDesignValues(record)) {
        report.problems.push_back(file.filename().string() +
                                  " loads back to another design than it was saved from");
      }
    }
  }

  if (status != 0)
    report.problems.push_back("the program ended with status " + std::to_string(status));
  if (report.keys < keys) {
    report.problems.push_back("the program ended after " + std::to_string(report.keys) + " of " +
                              std::to_string(keys) + " keys");
  }
  const bool measured = report.mark_keys > 0;
  if (measured && report.heap_at_end > report.heap_at_mark + kMostGrowthBytes) {
    report.problems.push_back("the heap grew by " +
                              Growth(report.heap_at_mark, report.heap_at_end));
  }
#if !defined(MORVA_SOAK_ASAN)
  // AddressSanitizer keeps freed memory back for a while: only the heap
  // counts there.
  if (measured && report.rss_at_end > report.rss_at_mark + kMostGrowthBytes) {
    report.problems.push_back("the resident memory grew by " +
                              Growth(report.rss_at_mark, report.rss_at_end));
  }
#endif
  for (std::size_t p = 0; p + 1 < kPlaceNames.size(); ++p) {
    if (keys >= 2000 && report.visits[p] == 0) {
      report.problems.push_back(std::string("the walk never reached the ") + kPlaceNames[p]);
    }
  }

  std::printf("morva_soak: seed %u, %ld keys answered, script %s\n", seed, report.keys,
              script_file->c_str());
  if (measured) {
    std::printf("  every screen reached after %ld keys\n", report.mark_keys);
    std::printf("  heap in use: %s then, %s at the end (%s)\n", Kib(report.heap_at_mark).c_str(),
                Kib(report.heap_at_end).c_str(),
                Growth(report.heap_at_mark, report.heap_at_end).c_str());
    std::printf("  resident:    %s then, %s at the end (%s)\n", Kib(report.rss_at_mark).c_str(),
                Kib(report.rss_at_end).c_str(),
                Growth(report.rss_at_mark, report.rss_at_end).c_str());
  }
  std::printf("  saves: %d, %d of them refused or failed with the old file kept\n", report.saves,
              report.failed_saves);
  std::printf("  screens reached (times a key was chosen there):\n");
  for (std::size_t p = 0; p < kPlaceNames.size(); ++p) {
    if (report.visits[p] > 0 || p + 1 < kPlaceNames.size()) {
      std::printf("    %-24s %ld\n", kPlaceNames[p], report.visits[p]);
    }
  }
  for (const auto& [what, n] : report.answers) std::printf("    %-32s %d\n", what.c_str(), n);

  if (replay && report.problems.empty()) {
    const fs::path again = MakeScratchDir("replay");
    MakeReady(again);
    const int replayed = Replay(*replay, again, *script_file, keys);
    if (replayed != 0) {
      report.problems.push_back("the script replayed through " + *replay + " ended with status " +
                                std::to_string(replayed));
    }
    auto walked = DesignFiles(*dir);
    auto played = DesignFiles(again);
    walked.erase(fs::relative(*script_file, *dir).string());
    for (auto* files : {&walked, &played}) {
      for (auto it = files->begin(); it != files->end();) {
        it = it->first.ends_with(".MRV") ? std::next(it) : files->erase(it);
      }
    }
    if (walked != played) {
      report.problems.push_back("the replayed script left other design files than the walk");
    } else {
      std::printf("  replayed through %s: status 0, the same %zu design files\n", replay->c_str(),
                  played.size());
    }
    std::error_code ignored;
    fs::remove_all(again, ignored);
  }

  for (const std::string& p : report.problems) std::printf("PROBLEM: %s\n", p.c_str());
  if (!report.problems.empty()) {
    std::printf("the walk's folder is kept: %s\n", dir->c_str());
  } else if (own_dir) {
    std::error_code ignored;
    fs::remove_all(*dir, ignored);
  }
  return report.problems.empty() ? 0 : 1;
}
