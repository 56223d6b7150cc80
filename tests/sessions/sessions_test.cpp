// Scripted sessions against the built program: each NAME.script here is
// replayed headlessly and must produce the snapshots kept in NAME/, by the
// rule of goldens.h. The first line of a script may say "# status: N" for a
// session that must end with status N.
//
// A session that does not match leaves what it wrote in NAME.actual/ in the
// build tree's tests/sessions/ (the colours in the golden form), so that
// `diff -r` against NAME/ shows every difference. With MORVA_UPDATE_GOLDENS=1
// in the environment each session run rewrites its golden files from what
// it wrote instead; a filter (--gtest_filter=Session.NAME, or ctest -R
// Session.NAME) chooses which.
//
// A line "# lpt1: SETTING" in a script runs its session with that printer
// setting for LPT1 (a path taken in the session's folder, or a command after
// '|'), so that a session can print to a printer that fails.
//
// A line "# varies: SNAP ROW..." in a script names rows of its snapshot SNAP
// that are left out of the comparison: the rows of a design-file listing
// that tell the current directory and the free disk space, which differ from
// run to run (each session runs in a fresh temporary folder) and from disk
// to disk. They are kept blank in the golden files; the dialogue tests check
// what they show.

#include <gtest/gtest.h>

#include "dump/screen_picture.h"
#include "platform/graphics_screen.h"
#include "platform/script/script.h"
#include "platform/snapshot.h"
#include "platform/video.h"
#include "sessions/goldens.h"
#include "support/png_picture.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"
#include "support/update_goldens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using morva::testing::GoldenProblems;
using morva::testing::LinesOf;
using morva::testing::ReadableColours;
using morva::testing::ReadFile;
using morva::testing::RunMorva;
using morva::testing::RunResult;
using morva::testing::TempDir;
using morva::testing::UpdateGoldens;
using morva::testing::UpdatingGoldens;
using morva::testing::VaryingRows;
using morva::testing::WriteFile;

const fs::path kSessions = fs::path(MORVA_SOURCE_DIR) / "tests" / "sessions";
const fs::path kActuals = fs::path(MORVA_BINARY_DIR) / "tests" / "sessions";

int ExpectedStatus(const std::string& script) {
  const std::string mark = "# status: ";
  if (script.rfind(mark, 0) == 0) return std::atoi(script.c_str() + mark.size());
  return 0;
}

// The printer setting a script's "# lpt1:" line names; empty when none.
std::string PrinterSetting(const std::string& script) {
  std::istringstream lines(script);
  const std::string mark = "# lpt1: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(mark, 0) == 0) return line.substr(mark.size());
  }
  return {};
}

// The rows of each snapshot that a script's "# varies:" lines name.
VaryingRows RowsThatVary(const std::string& script) {
  VaryingRows rows;
  std::istringstream lines(script);
  const std::string mark = "# varies: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(mark, 0) != 0) continue;
    std::istringstream words(line.substr(mark.size()));
    std::string snap;
    words >> snap;
    for (int row = 0; words >> row;) rows[snap].insert(row);
  }
  return rows;
}

// The names of the snapshots a script takes.
std::set<std::string> SnapshotNames(const morva::Script& script) {
  std::set<std::string> names;
  for (const morva::ScriptStep& step : script) {
    if (step.kind == morva::ScriptStep::Kind::Snap) names.insert(step.name);
  }
  return names;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The scripts here by name, in order.
std::vector<std::string> ScriptNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSessions)) {
    if (entry.path().extension() == ".script") names.insert(entry.path().stem().string());
  }
  return {names.begin(), names.end()};
}

// One test for each script, Session.NAME.
class SessionTest : public ::testing::Test {
 public:
  explicit SessionTest(std::string script) : name_(std::move(script)) {}
  void TestBody() override;

 private:
  std::string name_;
};

void SessionTest::TestBody() {
  const std::string& name = name_;
  const fs::path script_path = kSessions / (name + ".script");
  const morva::ParsedScript parsed = morva::LoadScript(script_path.string());
  ASSERT_FALSE(parsed.error) << morva::DescribeScriptError(name, *parsed.error);
  const TempDir temp("morva-session-" + name);
  const fs::path& dir = temp.path();
  const std::string script = ReadFile(script_path);
  std::vector<std::string> arguments = {"--headless", "--script", script_path.string(), "--out",
                                        dir.string(), "--now",    "2026-12-24 10:30:00"};
  if (const std::string lpt1 = PrinterSetting(script); !lpt1.empty()) {
    arguments.insert(arguments.end(), {"--lpt1", lpt1});
  }
  const RunResult run = RunMorva(dir, arguments);
  EXPECT_EQ(run.status, ExpectedStatus(script)) << ReadFile(dir / "stderr.txt");
  const std::set<std::string> snaps = SnapshotNames(parsed.script);
  const VaryingRows varying = RowsThatVary(script);
  if (UpdatingGoldens()) {
    for (const std::string& file : UpdateGoldens(kSessions / name, snaps, dir, varying)) {
      std::cout << "rewrote " << file << "\n";
    }
  }
  const std::vector<std::string> problems = GoldenProblems(kSessions / name, snaps, dir, varying);
  const fs::path actual = kActuals / (name + ".actual");
  if (problems.empty()) {
    fs::remove_all(actual);
  } else {
    morva::testing::KeepActual(dir, actual);
    ADD_FAILURE() << Lines(problems) << "the session's files are in " << actual.string();
  }
}

[[maybe_unused]] const bool kSessionsRegistered = [] {
  for (const std::string& name : ScriptNames()) {
    ::testing::RegisterTest("Session", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [name]() -> ::testing::Test* { return new SessionTest(name); });
  }
  return true;
}();

// Every golden folder has its script, and there are scripts.
TEST(Sessions, EveryGoldenFolderHasItsScript) {
  for (const auto& entry : fs::directory_iterator(kSessions)) {
    if (!entry.is_directory()) continue;
    const fs::path script = kSessions / (entry.path().filename().string() + ".script");
    EXPECT_TRUE(fs::exists(script)) << "golden folder without its script " << script.filename();
  }
  EXPECT_FALSE(ScriptNames().empty());
}

// Writes a picture of the screen as 8-bit RGBA: other bytes than the
// program's own PNG, the same pixels.
bool WriteRgbaPicture(const morva::Video& video, const fs::path& path, std::string& error) {
  return morva::testing::WritePicture(path, morva::GraphicsScreen::kWidth,
                                      morva::GraphicsScreen::kHeight, morva::RenderPicture(video),
                                      PNG_FORMAT_RGBA, error);
}

// A session that wrote a text screen "menu" (yellow "Main Menu" on blue at
// row 3, column 10) and a graphics screen without text "pic"; beside it the
// same picture written as RGBA, and a picture one pixel apart.
class GoldenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(session);
    morva::Video menu;
    menu.SetTextMode();
    menu.Text().SetColor({morva::Ink{14}, morva::Paper{1}});
    menu.Text().Locate(3, 10);
    menu.Text().Print("Main Menu");
    morva::Video pic;
    pic.SetGraphicsMode();
    pic.Graphics().Line(0, 0, 639, 349, 12);
    std::string error;
    ASSERT_TRUE(morva::WriteSnapshot(menu, session.string(), "menu", error)) << error;
    ASSERT_TRUE(morva::WriteSnapshot(pic, session.string(), "pic", error)) << error;
    ASSERT_TRUE(WriteRgbaPicture(pic, made / "rgba.png", error)) << error;
    pic.Graphics().SetPixel(600, 20, 3);
    ASSERT_TRUE(WriteRgbaPicture(pic, made / "one_pixel.png", error)) << error;
  }

  struct Dirs {
    fs::path golden, written;
  };
  // A golden folder kept by the rule and the session's files, in `temp`.
  Dirs Kept(const TempDir& temp) const {
    const Dirs d{temp / "golden", temp / "written"};
    fs::create_directories(d.golden);
    fs::copy(session, d.written);
    Put(d.written / "menu.txt", d.golden / "menu.txt");
    PutColours(d.written / "menu.col", d.golden / "menu.col");
    Put(d.written / "pic.png", d.golden / "pic.png");
    return d;
  }
  static void Put(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  // The session's colours in the golden form.
  static void PutColours(const fs::path& from, const fs::path& to) {
    WriteFile(to, ReadableColours(ReadFile(from)).value());
  }
  static void Edit(const fs::path& file, std::size_t at, char c) {
    std::string bytes = ReadFile(file);
    bytes.at(at) = c;
    WriteFile(file, bytes);
  }
  // Where a cell's character, foreground and background are in the golden
  // files (row and column from 1).
  static std::size_t TextAt(int row, int column) { return (row - 1) * 81 + column - 1; }
  static std::size_t BackgroundAt(int row, int column) {
    return 25 * 81 + 1 + (row - 1) * 81 + column - 1;  // past the blank line
  }

  const TempDir made{"morva-goldens"};
  const fs::path session = made / "session";
};

// A row of the menu screen: "Main Menu" at column 10 of a blank row, as the
// text or one of its colour digits, between quotes.
std::string MenuRow(const std::string& main_menu) {
  return "\"" + std::string(9, ' ') + main_menu + std::string(62, ' ') + "\"";
}
std::string DigitRow(char elsewhere, char on_main_menu) {
  return "\"" + std::string(9, elsewhere) + std::string(9, on_main_menu) +
         std::string(62, elsewhere) + "\"";
}

// The golden rule on the fixture, the golden folder spoilt one way in each
// case.
TEST_F(GoldenFixture, GoldenFolderIsCheckedBothWays) {
  const struct {
    const char* what;
    std::function<void(const Dirs&)> spoil;
    std::string problem;  // empty: none
    VaryingRows varying{};
  } cases[] = {
      {"kept by the rule", [](const Dirs&) {}, ""},
      {"a picture of a text screen kept too",
       [&](const Dirs& d) { Put(d.written / "menu.png", d.golden / "menu.png"); }, ""},
      {"the picture written by another encoder",
       [&](const Dirs& d) { Put(made / "rgba.png", d.golden / "pic.png"); }, ""},
      {"the text without its colours", [](const Dirs& d) { fs::remove(d.golden / "menu.col"); },
       "golden/menu.txt without its .col"},
      {"the colours without the text", [](const Dirs& d) { fs::remove(d.golden / "menu.txt"); },
       "golden/menu.col without its .txt"},
      {"neither text nor colours of a text screen",
       [](const Dirs& d) {
         fs::remove(d.golden / "menu.txt");
         fs::remove(d.golden / "menu.col");
       },
       "golden/menu.txt and .col are missing"},
      {"the one picture missing", [](const Dirs& d) { fs::remove(d.golden / "pic.png"); },
       "golden/pic.png is missing"},
      {"blank text kept",
       [&](const Dirs& d) {
         Put(d.written / "pic.txt", d.golden / "pic.txt");
         PutColours(d.written / "pic.col", d.golden / "pic.col");
       },
       "golden/pic.txt and .col of a screen without text are kept"},
      {"a golden of a snapshot the script does not take",
       [&](const Dirs& d) { Put(d.golden / "menu.txt", d.golden / "old.txt"); },
       "golden/old.txt is no snapshot the script takes"},
      {"a file that is no golden",
       [&](const Dirs& d) { Put(d.golden / "menu.txt", d.golden / "menu.bak"); },
       "golden/menu.bak is no snapshot the script takes"},
      {"one character differs",
       [&](const Dirs& d) { Edit(d.golden / "menu.txt", TextAt(3, 10), 'm'); },
       "golden/menu.txt: 1 row differs from the session's\n  row 3 want " + MenuRow("main Menu") +
           "\n         got " + MenuRow("Main Menu")},
      {"one foreground differs",
       [&](const Dirs& d) { Edit(d.golden / "menu.col", TextAt(3, 10), 'F'); },
       "golden/menu.col: 1 row differs from the session's\n  row 3 foreground want \"" +
           std::string(9, '7') + "F" + std::string(8, 'E') + std::string(62, '7') +
           "\"\n                    got " + DigitRow('7', 'E')},
      {"one background differs",
       [&](const Dirs& d) { Edit(d.golden / "menu.col", BackgroundAt(3, 18), '2'); },
       "golden/menu.col: 1 row differs from the session's\n  row 3 background want \"" +
           std::string(9, '0') + std::string(8, '1') + "2" + std::string(62, '0') +
           "\"\n                    got " + DigitRow('0', '1')},
      {"five rows differ, three shown",
       [&](const Dirs& d) {
         for (int row = 1; row <= 5; ++row) Edit(d.golden / "menu.txt", TextAt(row, 1), 'x');
       },
       "golden/menu.txt: 5 rows differ from the session's\n  row 1 want \"x"},
      {"colours in the snapshot's own form",
       [&](const Dirs& d) { Put(d.written / "menu.col", d.golden / "menu.col"); },
       "golden/menu.col is in the old form of 160 digits a row "
       "(tools/convert_colour_goldens.sh converts it)"},
      {"colours cut short",
       [&](const Dirs& d) {
         const std::string colours = ReadFile(d.golden / "menu.col");
         WriteFile(d.golden / "menu.col", colours.substr(0, 81 * 30));
       },
       "golden/menu.col is not 25 rows of foregrounds, a blank line and 25 rows of backgrounds"},
      {"text and colours differ on a row that varies",
       [&](const Dirs& d) {
         Edit(d.golden / "menu.txt", TextAt(3, 10), 'm');
         Edit(d.golden / "menu.col", TextAt(3, 10), 'F');
         Edit(d.golden / "menu.col", BackgroundAt(3, 10), '2');
       },
       "", VaryingRows{{"menu", {1, 3}}}},
      {"a character differs on a row that does not vary",
       [&](const Dirs& d) { Edit(d.golden / "menu.txt", TextAt(3, 10), 'm'); },
       "golden/menu.txt: 1 row differs", VaryingRows{{"menu", {2, 4}}}},
      {"the row varies in another snapshot",
       [&](const Dirs& d) { Edit(d.golden / "menu.txt", TextAt(3, 10), 'm'); },
       "golden/menu.txt: 1 row differs", VaryingRows{{"pic", {3}}}},
      {"one pixel differs",
       [&](const Dirs& d) { Put(made / "one_pixel.png", d.golden / "pic.png"); },
       "golden/pic.png: 1 pixel differs, the first (600, 20) is 000000, not 00AAAA"},
      {"a golden that is no picture",
       [](const Dirs& d) { WriteFile(d.golden / "pic.png", "not a picture"); }, "golden/pic.png: "},
      {"a snapshot the session did not write",
       [](const Dirs& d) { fs::remove(d.written / "menu.txt"); },
       "the session wrote no snapshot menu"},
      {"no golden folder", [](const Dirs& d) { fs::remove_all(d.golden); },
       "no golden folder golden/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp("morva-goldens-case");
    const Dirs d = Kept(temp);
    c.spoil(d);
    const std::vector<std::string> problems =
        GoldenProblems(d.golden, {"menu", "pic"}, d.written, c.varying);
    if (c.problem.empty()) {
      EXPECT_EQ(Lines(problems), "");
    } else {
      ASSERT_EQ(problems.size(), 1u) << Lines(problems);
      EXPECT_EQ(problems[0].substr(0, c.problem.size()), c.problem);
    }
  }
}

// Refreshing mends every spoilt golden but those of snapshots the script no
// longer takes, keeps the rows that vary blank, and leaves a folder kept by
// the rule as it is.
TEST_F(GoldenFixture, UpdatedGoldensMatchTheSession) {
  const struct {
    const char* what;
    std::function<void(const Dirs&)> spoil;
    std::vector<std::string> changed;
    VaryingRows varying{};
  } cases[] = {
      {"kept by the rule", [](const Dirs&) {}, {}},
      {"the picture written by another encoder",
       [&](const Dirs& d) { Put(made / "rgba.png", d.golden / "pic.png"); },
       {}},
      {"one character differs",
       [&](const Dirs& d) { Edit(d.golden / "menu.txt", TextAt(3, 10), 'm'); },
       {"golden/menu.txt"}},
      {"one colour differs",
       [&](const Dirs& d) { Edit(d.golden / "menu.col", BackgroundAt(3, 10), '2'); },
       {"golden/menu.col"}},
      {"colours in the snapshot's own form",
       [&](const Dirs& d) { Put(d.written / "menu.col", d.golden / "menu.col"); },
       {"golden/menu.col"}},
      {"the text and colours missing",
       [](const Dirs& d) {
         fs::remove(d.golden / "menu.txt");
         fs::remove(d.golden / "menu.col");
       },
       {"golden/menu.txt", "golden/menu.col"}},
      {"one pixel differs",
       [&](const Dirs& d) { Put(made / "one_pixel.png", d.golden / "pic.png"); },
       {"golden/pic.png"}},
      {"blank text kept",
       [&](const Dirs& d) {
         Put(d.written / "pic.txt", d.golden / "pic.txt");
         PutColours(d.written / "pic.col", d.golden / "pic.col");
       },
       {"golden/pic.txt (removed)", "golden/pic.col (removed)"}},
      {"no golden folder",
       [](const Dirs& d) { fs::remove_all(d.golden); },
       {"golden/menu.txt", "golden/menu.col", "golden/pic.png"}},
      {"a row that varies",
       [](const Dirs&) {},
       {"golden/menu.txt", "golden/menu.col"},
       VaryingRows{{"menu", {3}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp("morva-goldens-update");
    const Dirs d = Kept(temp);
    c.spoil(d);
    EXPECT_EQ(UpdateGoldens(d.golden, {"menu", "pic"}, d.written, c.varying), c.changed);
    EXPECT_EQ(Lines(GoldenProblems(d.golden, {"menu", "pic"}, d.written, c.varying)), "");
    if (!c.varying.empty()) {
      const std::string text = ReadFile(d.golden / "menu.txt");
      EXPECT_EQ(text.substr(TextAt(3, 1), 81), std::string(80, ' ') + "\n");
      const std::string colours = ReadFile(d.golden / "menu.col");
      EXPECT_EQ(colours.substr(TextAt(3, 1), 81), std::string(80, '7') + "\n");
      EXPECT_EQ(colours.substr(BackgroundAt(3, 1), 81), std::string(80, '0') + "\n");
    }
  }
  // Goldens of a snapshot the script no longer takes are left to be named.
  const TempDir temp("morva-goldens-update-old");
  const Dirs d = Kept(temp);
  Put(d.golden / "menu.txt", d.golden / "old.txt");
  EXPECT_EQ(UpdateGoldens(d.golden, {"menu", "pic"}, d.written), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(d.golden / "old.txt"));
}

// What a session that does not match leaves: its files, the colours in the
// golden form, and nothing of an earlier session.
TEST_F(GoldenFixture, ActualFolderComparesWithTheGoldenFolder) {
  const TempDir temp("morva-goldens-actual");
  const Dirs d = Kept(temp);
  const fs::path actual = temp / "golden.actual";
  fs::create_directories(actual);
  WriteFile(actual / "earlier.txt", "from an earlier session");
  morva::testing::KeepActual(d.written, actual);
  EXPECT_FALSE(fs::exists(actual / "earlier.txt"));
  for (const char* file : {"menu.txt", "menu.col", "pic.png"}) {
    EXPECT_EQ(ReadFile(actual / file), ReadFile(d.golden / file)) << file;
  }
  EXPECT_TRUE(fs::exists(actual / "menu.png"));
  EXPECT_TRUE(fs::exists(actual / "pic.txt"));
}

// The colours of every foreground on every background go to the golden
// form and back unchanged; either form spoilt is refused, not misread.
TEST(Goldens, ColoursConvertBothWays) {
  morva::Video video;
  video.SetTextMode();
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      video.Text().SetColor({morva::Ink{fg}, morva::Paper{bg}});
      video.Text().Locate(1 + fg, 1 + bg * 10);
      video.Text().Print("colour");
    }
  }
  const std::string snapshot = morva::SnapshotColours(video);
  const std::optional<std::string> readable = ReadableColours(snapshot);
  ASSERT_TRUE(readable);
  // Row 16, column 71: foreground 15 on background 7.
  const std::vector<std::string> lines = LinesOf(*readable);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[15].substr(70, 6), "FFFFFF");
  EXPECT_EQ(lines[25], "");
  EXPECT_EQ(lines[26 + 15].substr(70, 6), "777777");
  EXPECT_EQ(morva::testing::SnapshotColours(*readable), snapshot);

  const auto with = [](std::string text, std::size_t at, const std::string& bytes) {
    return text.replace(at, bytes.size(), bytes);
  };
  const auto inserted = [](std::string text, std::size_t at, const std::string& bytes) {
    return text.insert(at, bytes);
  };
  const struct {
    const char* what;
    std::string snapshot;
  } bad_snapshots[] = {
      {"empty", ""},
      {"a row short", snapshot.substr(0, 24 * 161)},
      {"a digit in lower case", with(snapshot, 0, "a")},
      {"a background above 7", with(snapshot, 1, "8")},
      {"a row a cell short", with(snapshot, 158, "\n")},
  };
  for (const auto& c : bad_snapshots) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadableColours(c.snapshot));
  }
  const struct {
    const char* what;
    std::string readable;
    const char* why;
  } bad_readables[] = {
      {"the snapshot's own form", snapshot, "in the old form of 160 digits a row"},
      {"empty", "", "not 25 rows"},
      {"no last line end", readable->substr(0, readable->size() - 1), "not 25 rows"},
      {"a row short", readable->substr(0, 50 * 81), "not 25 rows"},
      {"no blank line between", inserted(*readable, 25 * 81, "0"),
       "line 26, between the two blocks"},
      {"a foreground that is no digit", with(*readable, 3 * 81 + 5, "G"),
       "row 4 of the foregrounds"},
      {"a background above 7", with(*readable, 25 * 81 + 1 + 2 * 81 + 5, "8"),
       "row 3 of the backgrounds"},
      {"a row a cell long", inserted(*readable, 80, "0"), "row 1 of the foregrounds"},
  };
  for (const auto& c : bad_readables) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(morva::testing::SnapshotColours(c.readable, &why));
    EXPECT_EQ(why.substr(0, std::strlen(c.why)), c.why);
  }
}

// The converter of golden colour files turns the snapshot's form into the
// golden form as the test does, and leaves files in the golden form alone.
TEST(Goldens, ConverterScriptConvertsAsTheTestDoes) {
  morva::Video video;
  video.SetTextMode();
  video.Text().SetColor({morva::Ink{14}, morva::Paper{1}});
  video.Text().Locate(3, 10);
  video.Text().Print("Main Menu");
  const std::string snapshot = morva::SnapshotColours(video);
  const TempDir temp("morva-convert-colours");
  fs::create_directories(temp / "old");
  temp.Write("old/menu.col", snapshot);
  temp.Write("new.col", *ReadableColours(snapshot));
  const std::string command = "bash " MORVA_SOURCE_DIR "/tools/convert_colour_goldens.sh " +
                              temp.path().string() + " >" + (temp / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(temp / "old" / "menu.col"), *ReadableColours(snapshot));
  EXPECT_EQ(ReadFile(temp / "new.col"), *ReadableColours(snapshot));
  EXPECT_EQ(ReadFile(temp / "out.txt"), (temp / "old" / "menu.col").string() + "\n");
}

// Only lines that start with the mark name rows, and the words after the
// snapshot's name are its rows.
TEST(Sessions, VaryingRowsOfAScript) {
  const VaryingRows rows =
      RowsThatVary("F2 # varies: a 9\n# varies: listing 1 3\n# varies: b 2\n\"s\" Enter\n");
  EXPECT_EQ(rows, (VaryingRows{{"listing", {1, 3}}, {"b", {2}}}));
}

int CountColour(const fs::path& png, int colour) {
  morva::GraphicsScreen screen;
  std::string error;
  EXPECT_TRUE(morva::ReadScreenPicture(png.string(), screen, error)) << error;
  int n = 0;
  for (int y = 0; y < morva::GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < morva::GraphicsScreen::kWidth; ++x) n += screen.GetPixel(x, y) == colour;
  }
  return n;
}

// A damaged or missing title font in the current directory: the title shows
// its panels without text, and the keys still work.
TEST(Sessions, TitleWithoutItsFontStillWorks) {
  const struct {
    const char* name;
    const char* font_bytes;  // nullptr: a folder of that name, which cannot be read
  } cases[] = {{"garbage", "MZ not a font at all"}, {"empty", ""}, {"folder", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp(std::string("morva-session-nofont-") + c.name);
    const fs::path& dir = temp.path();
    if (c.font_bytes) {
      temp.Write("tmsrb.fon", c.font_bytes);
    } else {
      fs::create_directories(dir / "tmsrb.fon");
    }
    temp.Write("keys.script", "snap:title F1 snap:menu Esc Esc\n");
    const RunResult run = RunMorva(dir, {"--headless", "--script", "keys.script"});
    EXPECT_EQ(run.status, 0) << ReadFile(dir / "stderr.txt");
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
    // The brown upper panel is there, the yellow banner is not.
    EXPECT_GT(CountColour(dir / "title.png", 6), 50000);
    EXPECT_EQ(CountColour(dir / "title.png", 14), 0);
    EXPECT_NE(ReadFile(dir / "menu.txt").find("Type II Active"), std::string::npos);
  }
}

// Going from the title to the loop type menu and back a thousand times must
// not need more memory than doing it two hundred times, once what lasts for
// the run is set up. The peak of a process varies by a few hundred kilobytes
// from run to run under the address sanitizer; the exact check of the live
// heap is the dispatcher's own test. Both scripts are equally long (the
// shorter session quits on the title after its two hundredth round), so that
// only the screens are compared, not the script.
TEST(Sessions, MemoryStaysFlatAcrossScreens) {
  constexpr int kRounds = 1000;
  constexpr int kMark = 200;
  auto peak = [](int rounds) {
    const TempDir temp("morva-session-memory" + std::to_string(rounds));
    const fs::path& dir = temp.path();
    std::ofstream script(dir / "loop.script");
    for (int i = 0; i < kRounds; ++i) {
      if (i == rounds) script << "Esc\n";
      script << "F1 Esc\n";
    }
    if (rounds == kRounds) script << "Esc\n";
    script.close();
    // Freed memory must be reused at once for the peak to mean anything
    // under the address sanitizer.
    const RunResult run = RunMorva(dir, {"--headless", "--script", "loop.script"},
                                   {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"});
    EXPECT_EQ(run.status, 0);
    return run.peak_rss_kb;
  };
  const long few = peak(kMark);
  const long many = peak(kRounds);
  EXPECT_LT(many - few, 1024) << "peak " << few << " kB after " << kMark << " rounds, " << many
                              << " kB after " << kRounds;
}

}  // namespace
