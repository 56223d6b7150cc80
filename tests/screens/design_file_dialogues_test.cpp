// The two design-file dialogues: what they show, where each typed name
// leads, and what they leave on the disk and in the design record. Every
// test runs in a fresh folder, since the program keeps its design files in
// the current directory.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/dispatcher.h"
#include "cli/commands.h"
#include "files/design_file.h"
#include "files/worked_example.h"
#include "platform/file_listing.h"
#include "platform/run_error.h"
#include "platform/script/script.h"
#include "screens/design_file_listing.h"
#include "screens/load_design_file.h"
#include "screens/save_design_file.h"
#include "support/cli_support.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::InDirectory;
using testing::RowText;
using testing::TempDir;
using testing::WorkedExample;

// Keeps the text page that was on show while each Delay waited: the
// messages that stand for two seconds and are gone before the next key.
class PausingBackend : public testing::FakeBackend {
 public:
  // Copies the text page on every presentation, because Pause is told only a number of seconds and
  // has no screen of its own to look at.
  void Present(const Video& video) override {
    FakeBackend::Present(video);
    shown_ = video.Text();
    fresh_ = true;
  }
  void Pause(double seconds) override {
    // A page is kept only when something was presented since the last Pause, so two pauses in a
    // row over an unchanged screen count as one. Tests that compare the number of pauses with the
    // number of messages rely on this.
    if (fresh_) paused_on.push_back(shown_);
    fresh_ = false;
    FakeBackend::Pause(seconds);
  }

  // One page for each pause that followed a new presentation, in the order they came; PausedOn
  // matches its texts to them by index.
  std::vector<TextScreen> paused_on;

 private:
  TextScreen shown_;
  bool fresh_ = false;
};

// A program in a folder of its own, started as a run starts.
struct Session {
  // Set here because tests that call a dialogue directly never pass through Screen::Restart, and
  // the listing needs its mask all the same.
  Session() { program.directory_mask = "*.MRV"; }
  // The order of these members matters: here takes the path of dir, and program is built from
  // backend and options, so each must stand after what it uses. Destruction runs the other way, so
  // here ends before the folder object does.
  TempDir dir{"morva-dialogue"};
  InDirectory here{dir.path()};
  PausingBackend backend;
  Options options;
  Program program{backend, options};

  // Queues the keys of a script in the headless grammar.
  void Keys(const std::string& script) {
    // Parsed once only to report a bad script by its token. A failed assertion leaves this helper
    // alone, not the test that called it, so the test then runs on without these keys.
    const ParsedScript parsed = ParseScript(script);
    ASSERT_FALSE(parsed.error) << parsed.error->token;
    backend.Keys(testing::ScriptKeys(script));
  }
  // Runs the program from its start-up until the keys are used up.
  void Drive(const std::string& script) {
    Keys(script);
    // Running out of keys is the normal end here and gives 0. A dialogue called directly shows the
    // same event as an EndProgram exception instead.
    EXPECT_EQ(RunScreens(program, Screen::Restart), 0);
  }
  const TextScreen& Text() const { return program.video.Text(); }
};

// Where a dialogue run by the dispatcher goes on: the next screen, or the
// error screen with the code of the failure.
struct Outcome {
  Screen next;
  int code = 0;
};

// Brings the ways a screen can end to one form: a returned screen, a RunError carrying its own
// code, or a GoTo. Both kinds of failure come out as Screen::Error with a code, so a table of
// cases need not know which one the dialogue uses.
Outcome RunDialogue(Session& s, Screen screen) {
  try {
    return {RunScreen(s.program, screen)};
  } catch (const RunError& failure) {
    return {Screen::Error, failure.code};
  } catch (const GoTo& go) {
    // A GoTo carries only the screen, so the code is read from the program, and only for the error
    // screen; on any other road a code left there would be misleading.
    return {go.next, go.next == Screen::Error ? s.program.error_code : 0};
  }
}

std::string Row(const TextScreen& t, int row) {
  return RowText(t, row, 1, 80);
}

// A text at its place on the page, in its colours.
::testing::AssertionResult ShowsAt(const TextScreen& t, int row, int column, int fg, int bg,
                                   std::string_view text) {
  // The last column is inclusive, hence the minus one: "ab" at column 37 is read from columns 37
  // to 38.
  const std::string got = RowText(t, row, column, column + static_cast<int>(text.size()) - 1);
  if (got != text) {
    return ::testing::AssertionFailure() << "row " << row << " column " << column << " holds \""
                                         << got << "\", not \"" << text << "\"";
  }
  // Each cell's colour is checked, blanks included, so a text with leading or trailing blanks also
  // tests the colours of those cells.
  for (int c = column; c < column + static_cast<int>(text.size()); ++c) {
    if (t.At(row, c).attr != MakeAttribute({Ink{fg}, Paper{bg}})) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << " colour " << int(t.At(row, c).attr) << ", not "
             << fg << " on " << bg;
    }
  }
  return ::testing::AssertionSuccess();
}

// Looks in one row at a time, whatever the column or colour; a text that runs over the end of a
// row is not found.
bool Shows(const TextScreen& t, std::string_view text) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    if (Row(t, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The messages each Delay showed, one text looked for on each page.
std::string PausedOn(const Session& s, const std::vector<std::string>& texts) {
  // Collects every difference into one string, which is empty when all is as expected. Callers
  // compare it with "", so a failing test prints the whole list at once.
  std::string problems;
  if (s.backend.paused_on.size() != texts.size()) {
    problems += std::to_string(s.backend.paused_on.size()) + " pauses, not " +
                std::to_string(texts.size()) + "; ";
  }
  // Stops at the shorter of the two lists, since a wrong count was noted above and must not lead
  // to reading past the end of either.
  for (std::size_t i = 0; i < texts.size() && i < s.backend.paused_on.size(); ++i) {
    if (!Shows(s.backend.paused_on[i], texts[i])) {
      problems += "pause " + std::to_string(i + 1) + " does not show \"" + texts[i] + "\"; ";
    }
  }
  return problems;
}

// memcmp is meaningful only for a type that is plain bytes; a member such as a std::string would
// make two equal records differ, and this stops the build first.
static_assert(std::is_trivially_copyable_v<DesignRecord>);
// Stricter than comparing field by field: it tells 0 from -0, and a NaN equals the same NaN. That
// suits the question asked here, whether a record was left untouched.
bool SameRecord(const DesignRecord& a, const DesignRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The eleven values a design file keeps, spelt exactly.
std::string Spell(const DesignRecord& r) {
  std::ostringstream out;
  // Nine significant digits are enough to tell any two different single-precision values apart;
  // the stream's default of six would let close values pass as equal.
  out.precision(9);
  out << r.R1 << " " << r.C1 << " " << r.R2 << " " << r.KA << " " << r.KD << " " << r.KO << " "
      << r.KV << " " << r.FR << " " << r.N << " " << r.loop_type << " " << r.detector_type;
  return out.str();
}

// A design that is not the one in the files, in memory before a load.
DesignRecord DesignInMemory() {
  // Differs from the worked example in what a file does hold, such as R1, and in what it does not,
  // so both a partial load and a load that should not have happened show up.
  DesignRecord r = testing::StandardTestComponents(kPassiveLoop, 3);
  r.R1 = 2200;
  // FN is worked out, not stored in the file. If a load skipped the analysis, this 123 would
  // remain where the test expects about 4739.44.
  r.FN = 123;
  return r;
}

// Serves two ways: as the content of files to be loaded, and as the exact bytes a save of the same
// design has to produce.
std::string WorkedExampleFile() {
  return DesignFileText(CollectDesignValues(WorkedExample()));
}

// Every name below the folder, sorted, "/" between folders.
std::string Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  // A directory iterator gives names in no fixed order, so two trees of the same folder could
  // differ without the sort. The result holds names only; a changed content does not show in it.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& n : names) text += n + " ";
  return text;
}

// Used with regex_match, which has to cover the whole 80-column row, hence the blanks allowed at
// the end. The number itself is left open, since it depends on the disk the test runs on; D and +
// admit the notation for very large counts.
const std::regex kFreeSpace(R"( [0-9.D+]+ Bytes free *)");

// --- The listing --------------------------------------------------------

TEST(DesignFileListing, EntriesLinesAndFreeSpace) {
  // An entry takes 18 columns: eight for the name, four for the extension, six for the <DIR> mark
  // or blanks. Four make 72, and a fifth would need 90 of the 80 columns, so ECHO goes to a second
  // line.
  const std::vector<ListedFile> five = {{"ALPHA.MRV", false},
                                        {"B.MRV", false},
                                        {"CHARLIE.MRV", false},
                                        {"X.MRV", true},
                                        {"ECHO.MRV", false}};
  const std::string four_entries =
      "ALPHA   .MRV      B       .MRV      CHARLIE .MRV      "
      "X       .MRV<DIR> ";
  const struct {
    const char* what;
    std::string directory;
    // Names come in as UTF-8 and the expected lines are in code page 437. Padding counts screen
    // characters, so a two-byte letter fills one of the eight columns; each byte that cannot be
    // converted gives one question mark, which makes three for the three-byte name.
    std::vector<ListedFile> files;
    // Unknown and zero are different cases: nullopt leaves the line out, while 0 is printed as " 0
    // Bytes free".
    std::optional<std::uint64_t> free;
    // Sets the room for the directory line. From column 5 there are 76 columns left, so the 109
    // characters of the long path are cut to "..." and the last 73: 65 of the p's and "/designs".
    int first_column;
    // Counts the directory and free-space lines as well. With 3, one line of entries fits and ECHO
    // is dropped; with 2, no entry is shown at all.
    int max_lines;
    std::vector<std::string> lines;
  } cases[] = {
      {"no files", "/home/pll", {}, 123456, 1, 19, {"/home/pll", " 123456 Bytes free"}},
      {"free space unknown", "/home/pll", {}, std::nullopt, 1, 19, {"/home/pll"}},
      {"four to a line",
       "/d",
       five,
       0,
       1,
       19,
       {"/d", four_entries, "ECHO    .MRV      ", " 0 Bytes free"}},
      {"no name part or no extension",
       "/d",
       {{".MRV", false}, {"README", false}},
       1,
       1,
       19,
       {"/d", "        .MRV      README            ", " 1 Bytes free"}},
      {"long names take the room they need",
       "/d",
       {{"LONGDESIGNNAME.MRV", false},
        {"LONGDESIGNNAME.MRV", false},
        {"LONGDESIGNNAME.MRV", false},
        {"LONGDESIGNNAME.MRV", false}},
       1,
       1,
       19,
       {"/d", "LONGDESIGNNAME.MRV      LONGDESIGNNAME.MRV      LONGDESIGNNAME.MRV      ",
        "LONGDESIGNNAME.MRV      ", " 1 Bytes free"}},
      {"a name wider than the screen is cut",
       "/d",
       {{std::string(90, 'N') + ".MRV", false}, {"A.MRV", false}},
       1,
       1,
       19,
       {"/d", std::string(80, 'N'), "A       .MRV      ", " 1 Bytes free"}},
      {"byte counts beyond a single's digits stay exact",
       "/d",
       {},
       84088201216ull,
       1,
       19,
       {"/d", " 84088201216 Bytes free"}},
      {"and beyond fifteen digits turn to D notation",
       "/d",
       {},
       9223372036854775808ull,
       1,
       19,
       {"/d", " 9.22337203685478D+18 Bytes free"}},
      {"too many lines: later entries left out",
       "/d",
       five,
       7,
       1,
       3,
       {"/d", four_entries, " 7 Bytes free"}},
      {"room for the directory and the free space only",
       "/d",
       five,
       7,
       1,
       2,
       {"/d", " 7 Bytes free"}},
      {"a long directory shows its end",
       "/" + std::string(100, 'p') + "/designs",
       {},
       7,
       5,
       19,
       {"..." + std::string(65, 'p') + "/designs", " 7 Bytes free"}},
      {"UTF-8 names in code page 437",
       "/home/m\xc3\xbcller",
       {{"\xc3\x84"
         "RGER.MRV",
         false},
        {"BAD\xff.MRV", false},
        {"\xe4\xb8\xad.MRV", false}},
       7,
       1,
       19,
       {"/home/m\x81ller", "\x8eRGER   .MRV      BAD?    .MRV      ???     .MRV      ",
        " 7 Bytes free"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListingLines(c.directory, c.files, c.free, c.first_column, c.max_lines), c.lines)
        << c.what;
  }
}

TEST(DesignFileListing, TypedNamesInTheFileSystemsSpelling) {
  EXPECT_EQ(TypedToFileName("TEST"), "TEST");
  EXPECT_EQ(TypedToFileName("M\x9aLLER"), "M\xc3\x9cLLER");  // code page 437 154 is U-umlaut
  // The two conversions undo each other, so a name appears in the listing just as it was typed.
  EXPECT_EQ(FileNameToScreen(TypedToFileName("M\x9aLLER\xe1")), "M\x9aLLER\xe1");
}

// The load dialogue over a folder, with "ab" typed at its prompt.
TEST(LoadDesignFile, ShowsTheListingAndItsPrompt) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // a trailing "/" makes a folder
    std::vector<std::string> rows;   // from row 2; the free space follows
  } cases[] = {
      {"no design files", {"NOTES.TXT"}, {}},
      {"a few files and a folder",
       {"ECHO.MRV", "ALPHA.MRV", "b.mrv", "X.MRV/", "CHARLIE.MRV", "OTHER.TXT"},
       {"ALPHA   .MRV      CHARLIE .MRV      ECHO    .MRV      X       .MRV<DIR> ",
        "b       .mrv      "}},
  };
  // Files with another extension stay out of the listing, while b.mrv is listed although the mask
  // is in capitals. It keeps its own spelling and comes after X, because small letters sort behind
  // capitals.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        fs::create_directory(s.dir / f.substr(0, f.size() - 1));
      } else {
        // Empty files will do, because the listing shows names and never needs the content.
        s.dir.Write(f, "");
      }
    }
    s.Keys("\"ab\"");
    // No Enter follows the two letters, so the keys run out while the prompt still waits. The
    // exception leaves the text screen as the user would see it at that moment, and the checks
    // below read it.
    EXPECT_THROW(LoadDesignFile(s.program), EndProgram);
    const TextScreen& t = s.Text();
    EXPECT_TRUE(ShowsAt(t, 1, 1, 7, 0, CurrentDirectory()));
    int row = 2;
    for (const std::string& line : c.rows) EXPECT_TRUE(ShowsAt(t, row++, 1, 7, 0, line));
    // The free space follows directly on the last entry line, so it is on row 2 when there are no
    // design files and on row 4 in the second case.
    EXPECT_TRUE(std::regex_match(Row(t, row), kFreeSpace)) << Row(t, row);
    // Rows after the free space, down to 19, must be blank; row 20 belongs to the prompt.
    for (++row; row < 20; ++row) EXPECT_EQ(Row(t, row), std::string(80, ' ')) << "row " << row;
    EXPECT_TRUE(ShowsAt(t, 20, 16, 14, 0, "Enter Design File Name (.MRV assumed) then <CR>"));
    EXPECT_TRUE(ShowsAt(t, 21, 26, 7, 0, "<CR> to exit File Selection"));
    EXPECT_TRUE(ShowsAt(t, 23, 37, 15, 0, "ab"));
    EXPECT_EQ(RowText(t, 23, 1, 36), std::string(36, ' '));
  }
}

TEST(SaveDesignFile, ShowsTheListingAndItsPrompt) {
  Session s;
  s.dir.Write("OLD.MRV", "");
  s.Keys("\"ab\"");
  // The cast drops the result on purpose: the call ends with an exception, so there is no answer
  // to look at.
  EXPECT_THROW((void)SaveDesignFile(s.program), EndProgram);
  const TextScreen& t = s.Text();
  // This dialogue starts its listing one row lower than the load dialogue, with the directory at
  // column 5 but the entries still from column 1.
  EXPECT_EQ(Row(t, 1), std::string(80, ' '));
  EXPECT_TRUE(ShowsAt(t, 2, 5, 7, 0, CurrentDirectory()));
  EXPECT_TRUE(ShowsAt(t, 3, 1, 7, 0, "OLD     .MRV      "));
  EXPECT_TRUE(std::regex_match(Row(t, 4), kFreeSpace)) << Row(t, 4);
  EXPECT_TRUE(ShowsAt(t, 20, 19, 10, 0, "Enter New Design File Name  (.MRV assumed)"));
  EXPECT_TRUE(ShowsAt(t, 21, 29, 7, 0, "<CR> to exit Save File"));
  EXPECT_TRUE(ShowsAt(t, 22, 3, 14, 0, "CAUTION!"));
  EXPECT_TRUE(ShowsAt(t, 22, 12, 7, 0, "Any .MRV Files with the same Name will be written over."));
  EXPECT_TRUE(ShowsAt(t, 24, 37, 15, 0, "ab"));
}

// More files than the rows above the prompt hold: the listing keeps its
// first line and its free space, and the prompt stays where it belongs.
TEST(DesignFileListing, LongListingLeavesThePromptAlone) {
  const struct {
    Screen dialogue;
    int first_row;
    int prompt_row;
    const char* prompt;
  } cases[] = {
      {Screen::LoadDesignFile, 1, 20, "Enter Design File Name (.MRV assumed) then <CR>"},
      {Screen::SaveDesignFile, 2, 20, "Enter New Design File Name  (.MRV assumed)"},
  };
  for (const auto& c : cases) {
    Session s;
    // Pads the number to three digits, so that the sorted listing is also in numerical order;
    // without the zeros F10 would come before F2, and the entry expected on row 18 could not be
    // calculated.
    const auto file = [](int i) {
      std::string digits = std::to_string(i);
      return "F" + std::string(3 - digits.size(), '0') + digits;
    };
    // A hundred names need 25 lines, more than either dialogue has. Loading fills rows 2 to 18, 17
    // lines or 68 files, so the last shown is F067; saving has one line less and ends with F063.
    // The fourth entry of a line starts at column 3 * 18 + 1 = 55.
    for (int i = 0; i < 100; ++i) s.dir.Write(file(i) + ".MRV", "");
    EXPECT_THROW(RunScreen(s.program, c.dialogue), EndProgram);  // waits at the prompt
    const TextScreen& t = s.Text();
    EXPECT_NE(Row(t, c.first_row).find(CurrentDirectory()), std::string::npos);
    EXPECT_EQ(RowText(t, c.first_row + 1, 1, 12), "F000    .MRV");
    // Four entries to a line on the rows down to 18; the free space on 19.
    EXPECT_EQ(RowText(t, 18, 55, 66), file((18 - c.first_row) * 4 - 1) + "    .MRV");
    EXPECT_TRUE(std::regex_match(Row(t, 19), kFreeSpace)) << Row(t, 19);
    EXPECT_NE(Row(t, c.prompt_row).find(c.prompt), std::string::npos);
  }
}

// --- Typed names and where they lead ----------------------------------

// The folder every dialogue test starts from.
void PutDesignFiles(const TempDir& dir) {
  dir.Write("TEST.MRV", WorkedExampleFile());
  // Typed names are turned to capitals on saving, so this file tests that loading also finds a
  // name that is in small letters on the disk.
  dir.Write("lower.mrv", WorkedExampleFile());
  // Three of the eleven values: the file opens well and fails only while it is being read.
  dir.Write("SHORT.MRV", "15000\r\n4.7E-08\r\n1000\r\n");
  // A capacitor of 0 farads cannot be analysed.
  dir.Write("NOCAP.MRV",
            "15000\r\n0\r\n1000\r\n10\r\n.796\r\n1E5\r\n5E6\r\n5E5\r\n400\r\n0\r\n1\r\n");
  // A folder with a design file's name: it exists, so the failure is one of access and not a
  // missing file.
  fs::create_directory(dir / "X.MRV");
  fs::create_directory(dir / "sub");
  dir.Write("sub/PART.MRV", WorkedExampleFile());
}

TEST(LoadDesignFile, TypedNamesAndWhereTheyLead) {
  const struct {
    const char* what;
    // The 252 letters with ".MRV" make 256 characters, one more than the 255 bytes Linux allows
    // for a file name.
    std::string typed;
    Outcome outcome;
  } cases[] = {
      {"empty name", "", {Screen::Title}},
      {"a design file", "test", {Screen::BodePlot}},
      {"mixed case", "TeSt", {Screen::BodePlot}},
      {"a file saved in lower case", "lower", {Screen::BodePlot}},
      {"in a folder", "sub/part", {Screen::BodePlot}},
      {"a DOS path", "sub\\part", {Screen::BodePlot}},
      {"missing file", "nosuch", {Screen::Error, err::kFileNotFound}},
      {"wildcard", "te?t", {Screen::Error, err::kBadFileNameDialogue}},
      {"only blanks", "   ", {Screen::Error, err::kBadFileNameDialogue}},
      {"longer than a name may be",
       std::string(252, 'a'),
       {Screen::Error, err::kBadFileNameDialogue}},
      {"ends early", "short", {Screen::Error, err::kInputPastEnd}},
      {"a folder of that name", "x", {Screen::Error, err::kPathFileAccess}},
      {"missing folder", "nodir/test", {Screen::Error, err::kPathNotFound}},
      {"a design that cannot be analysed", "nocap", {Screen::Error, err::kDivisionByZero}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PutDesignFiles(s.dir);
    s.program.record = DesignInMemory();
    // Set beforehand to show that the dialogue leaves this flag alone, whether the load succeeds
    // or fails.
    s.program.flags.plot_margins_tested = true;
    s.backend.Type(c.typed);
    s.backend.Keys({key::kEnter});
    const Outcome got = RunDialogue(s, Screen::LoadDesignFile);
    EXPECT_EQ(got.next, c.outcome.next);
    EXPECT_EQ(got.code, c.outcome.code);
    EXPECT_TRUE(s.program.flags.plot_margins_tested);
    if (got.next == Screen::BodePlot) {
      // Compared through Spell and not SameRecord, because only these eleven values come from the
      // file; the rest of the record is calculated after the load.
      EXPECT_EQ(Spell(s.program.record), Spell(WorkedExample()));
      EXPECT_NEAR(s.program.record.FN, 4739.44, 0.01);  // analysed from the components
      EXPECT_EQ(s.program.flags.loaded_from_file, 1);
    } else {
      // Holds for NOCAP.MRV too, whose values are all read before the analysis fails: a design
      // that cannot be analysed must not replace the one in memory, not even in part.
      EXPECT_TRUE(SameRecord(s.program.record, DesignInMemory()));
      EXPECT_EQ(s.program.flags.loaded_from_file, 0);
    }
    if (c.typed.empty()) {
      // An assertion that stops the test, since the next line takes the first page and would read
      // from an empty list.
      ASSERT_EQ(PausedOn(s, {"No File Selected!"}), "");
      const TextScreen& shown = s.backend.paused_on[0];
      EXPECT_TRUE(ShowsAt(shown, 12, 31, 12, 0, "No File Selected!"));
      // The message is 17 characters long and fills columns 31 to 47, leaving 30 blanks before it
      // and 33 after it, 63 together.
      EXPECT_EQ(RowText(shown, 12, 1, 30) + RowText(shown, 12, 48, 80), std::string(63, ' '));
    } else {
      // The dialogue itself shows no message for a failure; that is left to the error screen,
      // which this test does not run.
      EXPECT_EQ(PausedOn(s, {}), "");
    }
  }
}

TEST(SaveDesignFile, TypedNamesAndWhatTheyWrite) {
  const struct {
    const char* what;
    // Blanks around a name are dropped, and only the file's own name is turned to capitals:
    // "sub/new" becomes "sub/NEW.MRV". A backslash counts as a folder separator.
    std::string typed;
    int code;          // 0: no failure
    const char* file;  // nullptr: nothing written
  } cases[] = {
      {"empty name", "", 0, nullptr},
      {"a name", "test", 0, "TEST.MRV"},
      {"mixed case", "TeSt2", 0, "TEST2.MRV"},
      {"blanks around", "  pad ", 0, "PAD.MRV"},
      {"into a folder", "sub/new", 0, "sub/NEW.MRV"},
      {"a DOS path", "sub\\back", 0, "sub/BACK.MRV"},
      {"over an old file", "short", 0, "SHORT.MRV"},
      {"a folder of that name", "x", err::kPathFileAccess, nullptr},
      {"missing folder", "nodir/test", err::kPathNotFound, nullptr},
      {"a file where a folder should be", "TEST.MRV/new", err::kPathNotFound, nullptr},
      {"wildcard", "bad?name", err::kBadFileNameDialogue, nullptr},
      {"star", "a*", err::kBadFileNameDialogue, nullptr},
      {"angle brackets", "<a>", err::kBadFileNameDialogue, nullptr},
      {"only blanks", "   ", err::kBadFileNameDialogue, nullptr},
      {"longer than a name may be", std::string(252, 'a'), err::kBadFileNameDialogue, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PutDesignFiles(s.dir);
    const std::string tree = Tree(s.dir.path());
    // Kept apart from the tree, which would not show that an existing file had been overwritten.
    const std::string old_short = s.dir.Read("SHORT.MRV");
    s.program.record = WorkedExample();
    s.backend.Type(c.typed);
    s.backend.Keys({key::kEnter});
    bool saved = false;
    int code = 0;
    // Called directly because its answer is a bool, not a screen. A failure arrives as a GoTo to
    // the error screen, with the code left in the program.
    try {
      saved = SaveDesignFile(s.program);
    } catch (const GoTo& go) {
      ASSERT_EQ(go.next, Screen::Error);
      code = s.program.error_code;
      // The failure names the dialogue, so that a bad name opens it again.
      EXPECT_EQ(s.program.error_screen, Screen::SaveDesignFile);
    }
    EXPECT_EQ(code, c.code);
    // False covers both an empty name and a failure; only the code tells them apart.
    EXPECT_EQ(saved, c.file != nullptr);
    EXPECT_TRUE(SameRecord(s.program.record, WorkedExample()));
    if (c.file) {
      EXPECT_EQ(s.dir.Read(c.file), WorkedExampleFile());
      ASSERT_EQ(PausedOn(s, {"Design File Created"}), "");
      const TextScreen& shown = s.backend.paused_on[0];
      EXPECT_TRUE(ShowsAt(shown, 12, 35, 14, 0, c.file));
      EXPECT_TRUE(ShowsAt(shown, 14, 30, 15, 0, " Design File Created"));
    } else {
      // Also catches a half-written or temporary file left behind by a save that failed.
      EXPECT_EQ(Tree(s.dir.path()), tree);
      EXPECT_EQ(s.dir.Read("SHORT.MRV"), old_short);
      if (c.code == 0) {
        ASSERT_EQ(PausedOn(s, {"No File Saved!"}), "");
        EXPECT_TRUE(ShowsAt(s.backend.paused_on[0], 12, 33, 12, 0, "No File Saved!"));
      } else {
        EXPECT_EQ(PausedOn(s, {}), "");
      }
    }
  }
}

// --- Whole roads through the dispatcher ------------------------------------

// An old design typed in, its plot, then the results page and option menu.
std::string OldDesignRoad(bool active, int detector) {
  // The keys follow the order of the fields: R1, C1, R2, KV, KD, the detector, KA, KO, N and FR.
  // The detector is a single key without Enter, and KO is asked for only with an active loop. The
  // last Enter leaves the plot for the results page.
  return std::string("F2 \"m\" \"") + (active ? "1" : "2") +
         "\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter \"0.796\" "
         "Enter \"" +
         std::to_string(detector) + "\" \"10\" Enter " + (active ? "\"100000\" Enter " : "") +
         "\"400\" Enter \"500000\" Enter Enter ";
}

// The results page and the design as the road leaves them.
struct RoadEnd {
  TextScreen::Page page;
  DesignRecord record;
};
// Runs in a session of its own and returns copies, so the result can be compared with a later run
// after this folder and program are gone.
RoadEnd AtResults(bool active, int detector) {
  Session s;
  s.Drive(OldDesignRoad(active, detector));
  // Guards the reference itself: if the road ended on another screen, later comparisons would be
  // made against the wrong page.
  EXPECT_TRUE(Shows(s.Text(), " Select Option "));
  return {s.Text().Visible(), s.program.record};
}

TEST(SaveDesignFile, FromTheOptionMenu) {
  const RoadEnd results = AtResults(true, 1);
  const struct {
    const char* what;
    const char* keys;
    // Pages from the error screen count as well: a bad name shows its message for a moment and
    // then opens the dialogue again, so two messages are expected there. A missing folder waits
    // for Enter and adds no pause.
    std::vector<std::string> paused_on;
    const char* file;      // nullptr: none written
    bool back_on_results;  // else on the error screen, waiting for Enter
  } cases[] = {
      {"saved", "F5 \"test\" Enter", {"Design File Created"}, "TEST.MRV", true},
      {"empty name", "F5 Enter", {"No File Saved!"}, nullptr, true},
      {"bad name, then saved",
       "F5 \"bad?\" Enter \"ok\" Enter",
       {"No Name Specified", "Design File Created"},
       "OK.MRV",
       true},
      {"bad name, then empty",
       "F5 \"a*\" Enter Enter",
       {"No Name Specified", "No File Saved!"},
       nullptr,
       true},
      {"missing folder", "F5 \"nodir/x\" Enter", {}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.Drive(OldDesignRoad(true, 1) + c.keys);
    EXPECT_EQ(PausedOn(s, c.paused_on), "");
    // The reference comes from the same road without F5, so any trace that saving left in the
    // record shows up here.
    EXPECT_TRUE(SameRecord(s.program.record, results.record));
    if (c.file) {
      EXPECT_EQ(s.dir.Listing(), c.file);
      EXPECT_EQ(s.dir.Read(c.file), DesignFileText(CollectDesignValues(results.record)));
    } else {
      EXPECT_EQ(s.dir.Listing(), "");
    }
    if (c.back_on_results) {
      // Restored after a save, drawn again after an empty name: the same page.
      EXPECT_TRUE(s.Text().Visible() == results.page);
    } else {
      EXPECT_TRUE(ShowsAt(s.Text(), 10, 33, 14, 0, "Error #  76"));
      EXPECT_TRUE(ShowsAt(s.Text(), 14, 28, 10, 0, "<CR> to Restart Program"));
    }
  }
}

TEST(LoadDesignFile, FromTheSelectionMethodMenu) {
  const struct {
    const char* what;
    const char* keys;
    std::vector<std::string> paused_on;
    const char* last_screen;  // a text of the screen the keys end on; nullptr: the title
  } cases[] = {
      {"empty name", "F2 \"s\" Enter", {"No File Selected!"}, nullptr},
      {"missing file, then empty",
       "F2 \"s\" \"nosuch\" Enter Enter",
       {"File not Found", "No File Selected!"},
       nullptr},
      {"bad name, then a missing file",
       "F2 \"S\" \"a*\" Enter \"nosuch\" Enter",
       {"No Name Specified", "File not Found"},
       "Enter Design File Name (.MRV assumed) then <CR>"},
      {"ends early", "F2 \"s\" \"short\" Enter", {}, "<CR> to Restart Program"},
      {"ends early, then Enter", "F2 \"s\" \"short\" Enter Enter", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PutDesignFiles(s.dir);
    s.Drive(c.keys);
    EXPECT_EQ(PausedOn(s, c.paused_on), "");
    // None of these roads ends in a loaded design, so the mark must stay clear even after several
    // tries.
    EXPECT_EQ(s.program.flags.loaded_from_file, 0);
    if (c.last_screen) {
      EXPECT_TRUE(Shows(s.Text(), c.last_screen));
    } else {
      // The title is recognised by its graphics mode, as it has no text page to search.
      EXPECT_TRUE(s.program.video.InGraphicsMode());  // the title
    }
  }
}

TEST(DesignFileDialogues, SavedDesignLoadsBackTheSame) {
  const struct {
    bool active;
    int detector;
  } cases[] = {{true, 1}, {false, 3}, {true, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.active ? "active" : "passive") + " detector " +
                 std::to_string(c.detector));
    const RoadEnd results = AtResults(c.active, c.detector);
    // After the restart the keys are F2, "s", the name and Enter, which lead to the plot; the last
    // Enter goes on to the results page, where the reference was taken.
    Session s;
    // F2 on the option menu restarts the program, clearing the design.
    s.Drive(OldDesignRoad(c.active, c.detector) +
            "F5 \"test\" Enter F2 F2 \"s\" \"test\" Enter Enter");
    EXPECT_EQ(Spell(s.program.record), Spell(results.record));
    EXPECT_EQ(s.program.flags.loaded_from_file, 1);
    // The page also shows calculated values, so an equal page means the analysis after loading
    // gives the same results as the one after typing.
    EXPECT_TRUE(s.Text().Visible() == results.page);
  }
}

TEST(SaveDesignFile, ReplacesAnOldFileOfThatName) {
  const RoadEnd results = AtResults(true, 1);
  Session s;
  s.dir.Write("TEST.MRV", "an older design, much longer than the one that replaces it\r\n");
  s.Drive(OldDesignRoad(true, 1) + "F5 \"test\" Enter");
  EXPECT_EQ(s.dir.Read("TEST.MRV"), DesignFileText(CollectDesignValues(results.record)));
  EXPECT_EQ(s.dir.Listing(), "TEST.MRV");
}

TEST(SaveDesignFile, WritesWhatTheBatchCommandWrites) {
  const struct {
    bool active;
    int detector;
  } cases[] = {{true, 1}, {false, 2}, {true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.active ? "active" : "passive") + " detector " +
                 std::to_string(c.detector));
    Session s;
    std::vector<std::string> args = {"analyze",
                                     "--loop",
                                     c.active ? "active" : "passive",
                                     "--detector",
                                     std::to_string(c.detector),
                                     "--r1",
                                     "15000",
                                     "--c1",
                                     "0.047E-6",
                                     "--r2",
                                     "1000",
                                     "--kv",
                                     "5000000",
                                     "--kd",
                                     "0.796",
                                     "--ka",
                                     "10",
                                     "--n",
                                     "400",
                                     "--fr",
                                     "500000",
                                     "--save",
                                     "batch"};
    // Mirrors OldDesignRoad, where KO is likewise given only for an active loop.
    if (c.active) args.insert(args.end(), {"--ko", "100000"});
    std::ostringstream out, err;
    // Runs inside the session's folder, so "batch" is saved next to the file the dialogue writes
    // afterwards.
    ASSERT_EQ(testing::RunBatchWords(args, out, err), 0) << err.str();
    s.Drive(OldDesignRoad(c.active, c.detector) + "F5 \"dialogue\" Enter");
    EXPECT_EQ(s.dir.Listing(), "BATCH.MRV DIALOGUE.MRV");
    EXPECT_EQ(s.dir.Read("DIALOGUE.MRV"), s.dir.Read("BATCH.MRV"));
  }
}

// Lets no file grow beyond a few bytes while it lives: a disk that is full
// for this user, even the super-user.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default a write beyond the limit sends SIGXFSZ, which ends the process. With the signal
    // ignored the write just fails with an error, and the program under test can handle it.
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starts from the old values so that the hard limit stays as it was. Only the soft limit is
    // lowered, which an ordinary user may raise again afterwards.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }
  // The limit belongs to the whole process. A copy would restore it a second time, or while the
  // first object still needs it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

TEST(SaveDesignFile, FailedSaveKeepsTheOldFile) {
  const RoadEnd results = AtResults(true, 1);
  // These 16 bytes lie under the limit of 20, while a full design file of eleven values goes over
  // it.
  const std::string old = "the old design\r\n";
  const struct {
    const char* what;
    int code;
    bool read_only_folder;  // else the file may not grow beyond 20 bytes
  } cases[] = {{"disk full", err::kDiskFull, false},
               {"write-protected folder", err::kPathFileAccess, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only_folder && ::geteuid() == 0) continue;  // the super-user writes anyway
    Session s;
    s.dir.Write("TEST.MRV", old);
    // Only queues the keys. Drive would run the program at once, before the limit or the folder's
    // mode is in place.
    s.Keys(OldDesignRoad(true, 1) + "F5 \"test\" Enter");
    {
      // Optional so that only one case sets the limit, and declared inside the block so that it is
      // lifted before the checks below read the folder.
      std::optional<FileSizeLimit> limit;
      if (c.read_only_folder) {
        ::chmod(s.dir.path().c_str(), 0555);
      } else {
        limit.emplace(20);
      }
      // Gives 0 although the save fails: the error screen is waiting for Enter when the keys run
      // out, which is a normal end. The folder's mode is put back right after, since its files
      // could not be removed while it is read-only.
      EXPECT_EQ(RunScreens(s.program, Screen::Restart), 0);
      ::chmod(s.dir.path().c_str(), 0755);
    }
    EXPECT_EQ(s.program.error_code, c.code);
    EXPECT_TRUE(ShowsAt(s.Text(), 14, 28, 10, 0, "<CR> to Restart Program"));
    EXPECT_EQ(s.dir.Read("TEST.MRV"), old);
    // The old name alone: neither a partial new file nor a temporary one may remain.
    EXPECT_EQ(s.dir.Listing(), "TEST.MRV");
    EXPECT_TRUE(SameRecord(s.program.record, results.record));
  }
}

}  // namespace
}  // namespace morva
