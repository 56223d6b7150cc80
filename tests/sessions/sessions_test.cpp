// Scripted sessions against the built program: each NAME.script here is
// replayed headlessly and must produce the snapshots kept in NAME/. The
// first line of a script may say "# status: N" for a session that must end
// with status N.
//
// Which golden files NAME/ keeps of each snapshot SNAP the script takes
// (snap:SNAP), although the program always writes all three:
//  - SNAP.txt and SNAP.col, the two together, for every screen that shows
//    some text; not for a screen without any (its SNAP.txt all blanks, as a
//    graphics screen with no cell text such as the title), where they say
//    nothing;
//  - SNAP.png where the picture matters; it is the one golden of a screen
//    without text.
// The test wants a golden folder for every script and a script for every
// golden folder, nothing in a folder but golden files of snapshots its
// script takes, the goldens this rule asks of each snapshot, and every
// golden equal to what the session wrote: text and colours byte for byte,
// pictures pixel for pixel as decoded (so the same picture written by
// another PNG encoder still matches).
//
// A line "# varies: SNAP ROW..." in a script names rows of its snapshot SNAP
// that are left out of the comparison, in the .txt and the .col alike: the
// rows of a design-file listing that tell the current directory and the free
// disk space, which differ from run to run (each session runs in a fresh
// temporary folder) and from disk to disk. They are kept blank in the golden
// files; the dialogue tests check what they show.

#include <gtest/gtest.h>
#include <png.h>

#include "dump/screen_picture.h"
#include "platform/graphics_screen.h"
#include "platform/script/script.h"
#include "platform/snapshot.h"
#include "platform/video.h"
#include "support/png_picture.h"
#include "support/run_morva.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using morva::testing::ReadFile;
using morva::testing::RunMorva;
using morva::testing::RunResult;
using morva::testing::TempDir;

int ExpectedStatus(const std::string& script) {
  const std::string mark = "# status: ";
  if (script.rfind(mark, 0) == 0) return std::atoi(script.c_str() + mark.size());
  return 0;
}

// The rows of each snapshot that a script's "# varies:" lines name.
using VaryingRows = std::map<std::string, std::set<int>>;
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

// A snapshot file with the rows (counted from 1) that vary emptied.
std::string WithoutRows(const std::string& text, const std::set<int>& rows) {
  if (rows.empty()) return text;
  std::istringstream lines(text);
  std::string kept;
  int row = 0;
  for (std::string line; std::getline(lines, line);) {
    kept += (rows.count(++row) ? "" : line) + "\n";
  }
  return kept;
}

// The names of the snapshots a script takes.
std::set<std::string> SnapshotNames(const morva::Script& script) {
  std::set<std::string> names;
  for (const morva::ScriptStep& step : script) {
    if (step.kind == morva::ScriptStep::Kind::Snap) names.insert(step.name);
  }
  return names;
}

bool AllBlank(const std::string& text) {
  return text.find_first_not_of(" \n") == std::string::npos;
}

using morva::testing::Picture;
using morva::testing::ReadPicture;

// Where two pictures differ, or why one cannot be read; empty when their
// pixels are the same.
std::string PictureDifference(const fs::path& golden, const fs::path& written) {
  std::string error;
  const Picture want = ReadPicture(golden, error);
  if (!error.empty()) return error;
  const Picture got = ReadPicture(written, error);
  if (!error.empty()) return error;
  if (want.width != got.width || want.height != got.height) {
    return "the session's picture is " + std::to_string(got.width) + "x" +
           std::to_string(got.height) + ", not " + std::to_string(want.width) + "x" +
           std::to_string(want.height);
  }
  const auto colour = [](const Picture& p, std::size_t i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
    return std::string(hex);
  };
  std::size_t differing = 0;
  std::string first;
  for (std::size_t i = 0; i < want.rgb.size(); i += 3) {
    if (std::equal(&want.rgb[i], &want.rgb[i] + 3, &got.rgb[i])) continue;
    if (differing++ == 0) {
      const std::size_t pixel = i / 3;
      first = "(" + std::to_string(pixel % want.width) + ", " + std::to_string(pixel / want.width) +
              ") is " + colour(got, i) + ", not " + colour(want, i);
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + (differing == 1 ? " pixel differs" : " pixels differ") +
         ", the first " + first;
}

// Everything wrong with the golden folder `golden` of a script that takes
// the snapshots `snaps`, against the files a session wrote into `written`,
// the rows that vary aside; one line each, none when all is well.
std::vector<std::string> GoldenProblems(const fs::path& golden, const std::set<std::string>& snaps,
                                        const fs::path& written, const VaryingRows& varying = {}) {
  const std::string folder = golden.filename().string() + "/";
  if (!fs::is_directory(golden)) return {"no golden folder " + folder};
  std::vector<std::string> problems;
  std::set<std::string> kept;
  for (const auto& entry : fs::directory_iterator(golden)) {
    const std::string file = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || !snaps.count(entry.path().stem().string()) ||
        (ext != ".txt" && ext != ".col" && ext != ".png")) {
      problems.push_back(folder + file + " is no snapshot the script takes");
    } else {
      kept.insert(file);
    }
  }
  for (const std::string& snap : snaps) {
    const bool txt = kept.count(snap + ".txt"), col = kept.count(snap + ".col"),
               png = kept.count(snap + ".png");
    if (!fs::exists(written / (snap + ".txt"))) {
      problems.push_back("the session wrote no snapshot " + snap);
      continue;
    }
    const bool has_text = !AllBlank(ReadFile(written / (snap + ".txt")));
    if (txt != col) {
      problems.push_back(folder + snap + (txt ? ".txt without its .col" : ".col without its .txt"));
    } else if (has_text && !txt) {
      problems.push_back(folder + snap + ".txt and .col are missing");
    } else if (!has_text && txt) {
      problems.push_back(folder + snap + ".txt and .col of a screen without text are kept");
    }
    if (!has_text && !png) problems.push_back(folder + snap + ".png is missing");
    const auto vary = varying.find(snap);
    const std::set<int> rows = vary == varying.end() ? std::set<int>{} : vary->second;
    for (const char* ext : {".txt", ".col"}) {
      const std::string file = snap + ext;
      if (kept.count(file) && WithoutRows(ReadFile(golden / file), rows) !=
                                  WithoutRows(ReadFile(written / file), rows)) {
        problems.push_back(folder + file + " differs from the session's");
      }
    }
    if (png) {
      const std::string difference =
          PictureDifference(golden / (snap + ".png"), written / (snap + ".png"));
      if (!difference.empty()) problems.push_back(folder + snap + ".png: " + difference);
    }
  }
  return problems;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Sessions, EveryScriptMatchesItsSnapshots) {
  const fs::path here = fs::path(MORVA_SOURCE_DIR) / "tests" / "sessions";
  int scripts = 0;
  for (const auto& entry : fs::directory_iterator(here)) {
    if (entry.is_directory()) {
      const fs::path script = here / (entry.path().filename().string() + ".script");
      EXPECT_TRUE(fs::exists(script)) << "golden folder without its script " << script.filename();
      continue;
    }
    if (entry.path().extension() != ".script") continue;
    ++scripts;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE("session " + name);
    const morva::ParsedScript parsed = morva::LoadScript(entry.path().string());
    ASSERT_FALSE(parsed.error) << morva::DescribeScriptError(name, *parsed.error);
    const TempDir temp("morva-session-" + name);
    const fs::path& dir = temp.path();
    const std::string script = ReadFile(entry.path());
    const RunResult run = RunMorva(dir, {"--headless", "--script", entry.path().string(), "--out",
                                         dir.string(), "--now", "2026-12-24 10:30:00"});
    EXPECT_EQ(run.status, ExpectedStatus(script)) << ReadFile(dir / "stderr.txt");
    EXPECT_EQ(
        Lines(GoldenProblems(here / name, SnapshotNames(parsed.script), dir, RowsThatVary(script))),
        "");
  }
  EXPECT_GT(scripts, 0);
}

// Writes a picture of the screen as 8-bit RGBA: other bytes than the
// program's own RGB PNG, the same pixels.
void WriteRgbaPicture(const morva::Video& video, const fs::path& path) {
  std::vector<png_byte> rgba;
  for (const std::uint32_t rgb : morva::RenderPicture(video)) {
    rgba.insert(rgba.end(), {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                             static_cast<png_byte>(rgb), 0xFF});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = morva::GraphicsScreen::kWidth;
  image.height = morva::GraphicsScreen::kHeight;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

// The golden rule on a small fixture: a session that wrote a text screen
// "menu" and a graphics screen without text "pic", and a golden folder kept
// by the rule, then spoilt one way in each case.
TEST(Sessions, GoldenFolderIsCheckedBothWays) {
  // Made once: the session's files, the same picture written as RGBA, and a
  // picture one pixel apart.
  const TempDir made("morva-goldens");
  const fs::path session = made / "session";
  fs::create_directories(session);
  morva::Video menu;
  menu.SetTextMode();
  menu.Text().SetColor(14, 1);
  menu.Text().Locate(3, 10);
  menu.Text().Print("Main Menu");
  morva::Video pic;
  pic.SetGraphicsMode();
  pic.Graphics().Line(0, 0, 639, 349, 12);
  std::string error;
  ASSERT_TRUE(morva::WriteSnapshot(menu, session.string(), "menu", error)) << error;
  ASSERT_TRUE(morva::WriteSnapshot(pic, session.string(), "pic", error)) << error;
  WriteRgbaPicture(pic, made / "rgba.png");
  pic.Graphics().SetPixel(600, 20, 3);
  WriteRgbaPicture(pic, made / "one_pixel.png");

  struct Dirs {
    fs::path golden, written;
  };
  const auto put = [](const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  };
  const auto edit = [](const fs::path& file, std::size_t at, char c) {
    std::string bytes = ReadFile(file);
    bytes.at(at) = c;
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const struct {
    const char* what;
    std::function<void(const Dirs&)> spoil;
    const char* problem;  // nullptr: none
    VaryingRows varying{};
  } cases[] = {
      {"kept by the rule", [](const Dirs&) {}, nullptr},
      {"a picture of a text screen kept too",
       [&](const Dirs& d) { put(d.written / "menu.png", d.golden / "menu.png"); }, nullptr},
      {"the picture written by another encoder",
       [&](const Dirs& d) { put(made / "rgba.png", d.golden / "pic.png"); }, nullptr},
      {"the text without its colours", [](const Dirs& d) { fs::remove(d.golden / "menu.col"); },
       "menu.txt without its .col"},
      {"the colours without the text", [](const Dirs& d) { fs::remove(d.golden / "menu.txt"); },
       "menu.col without its .txt"},
      {"neither text nor colours of a text screen",
       [](const Dirs& d) {
         fs::remove(d.golden / "menu.txt");
         fs::remove(d.golden / "menu.col");
       },
       "menu.txt and .col are missing"},
      {"the one picture missing", [](const Dirs& d) { fs::remove(d.golden / "pic.png"); },
       "pic.png is missing"},
      {"blank text kept",
       [&](const Dirs& d) {
         put(d.written / "pic.txt", d.golden / "pic.txt");
         put(d.written / "pic.col", d.golden / "pic.col");
       },
       "pic.txt and .col of a screen without text are kept"},
      {"a golden of a snapshot the script does not take",
       [&](const Dirs& d) { put(d.golden / "menu.txt", d.golden / "old.txt"); },
       "old.txt is no snapshot"},
      {"a file that is no golden",
       [&](const Dirs& d) { put(d.golden / "menu.txt", d.golden / "menu.bak"); },
       "menu.bak is no snapshot"},
      // Row 3, column 10: the "M" of "Main Menu", and its foreground digit.
      {"one character differs",
       [&](const Dirs& d) { edit(d.golden / "menu.txt", 2 * 81 + 9, 'm'); }, "menu.txt differs"},
      {"one colour differs", [&](const Dirs& d) { edit(d.golden / "menu.col", 2 * 161 + 18, 'F'); },
       "menu.col differs"},
      {"text and colour differ on a row that varies",
       [&](const Dirs& d) {
         edit(d.golden / "menu.txt", 2 * 81 + 9, 'm');
         edit(d.golden / "menu.col", 2 * 161 + 18, 'F');
       },
       nullptr, VaryingRows{{"menu", {1, 3}}}},
      {"a character differs on a row that does not vary",
       [&](const Dirs& d) { edit(d.golden / "menu.txt", 2 * 81 + 9, 'm'); }, "menu.txt differs",
       VaryingRows{{"menu", {2, 4}}}},
      {"the row varies in another snapshot",
       [&](const Dirs& d) { edit(d.golden / "menu.txt", 2 * 81 + 9, 'm'); }, "menu.txt differs",
       VaryingRows{{"pic", {3}}}},
      {"one pixel differs",
       [&](const Dirs& d) { put(made / "one_pixel.png", d.golden / "pic.png"); },
       "pic.png: 1 pixel differs, the first (600, 20) is 000000, not 00AAAA"},
      {"a golden that is no picture",
       [](const Dirs& d) { std::ofstream(d.golden / "pic.png") << "not a picture"; }, "pic.png: "},
      {"a snapshot the session did not write",
       [](const Dirs& d) { fs::remove(d.written / "menu.txt"); },
       "the session wrote no snapshot menu"},
      {"no golden folder", [](const Dirs& d) { fs::remove_all(d.golden); },
       "no golden folder golden/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp("morva-goldens-case");
    const Dirs d{temp / "golden", temp / "written"};
    fs::create_directories(d.golden);
    fs::copy(session, d.written);
    for (const char* file : {"menu.txt", "menu.col", "pic.png"}) {
      put(d.written / file, d.golden / file);
    }
    c.spoil(d);
    const std::vector<std::string> problems =
        GoldenProblems(d.golden, {"menu", "pic"}, d.written, c.varying);
    if (!c.problem) {
      EXPECT_EQ(Lines(problems), "");
    } else {
      ASSERT_EQ(problems.size(), 1u) << Lines(problems);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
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
      std::ofstream(dir / "tmsrb.fon", std::ios::binary) << c.font_bytes;
    } else {
      fs::create_directories(dir / "tmsrb.fon");
    }
    std::ofstream(dir / "keys.script") << "snap:title F1 snap:menu Esc Esc\n";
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
