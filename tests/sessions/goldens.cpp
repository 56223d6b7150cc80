/*
 * Compares the snapshots a scripted session wrote with the golden files kept for it, and brings
 * those files up to date. A screen with text is kept as a .txt and a .col file, one without text
 * as a .png. The session's .col interleaves foreground and background digits, whereas the golden
 * one holds them as two blocks, and ReadableColours and SnapshotColours convert between the two.
 * GoldenProblems only reports, while UpdateGoldens writes by the same rules, so that an update
 * leads to files the comparison accepts. Rows listed as varying are skipped in the text and colour
 * comparison and written blank in an update.
 */
#include "sessions/goldens.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "support/png_picture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace morva::testing {

// A newline at the very end adds no empty line, so "a\nb" and "a\nb\n" both give two lines. A
// caller to whom the last newline matters has to look at the text itself.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Rows of a differing file shown in full.
constexpr int kRowsShown = 3;

// The length must match exactly, and digits lists the characters allowed.
bool AllOf(const std::string& line, std::size_t length, const char* digits) {
  return line.size() == length && line.find_first_not_of(digits) == std::string::npos;
}

constexpr char kForegrounds[] = "0123456789ABCDEF";
constexpr char kBackgrounds[] = "01234567";

// An empty text counts as blank too. This test decides whether a screen is kept as text or as a
// picture.
bool AllBlank(const std::string& text) {
  return text.find_first_not_of(" \n") == std::string::npos;
}

// A row of either file as the reader sees it, between quotes.
std::string Quoted(const std::string& row) {
  return "\"" + row + "\"";
}

// One line of a file per row of the screen, with what it is: the text of a
// row, or the foreground or background digits of its cells.
struct Row {
  int row;           // counted from 1
  const char* what;  // "", " foreground", " background"
  std::string line;
};

// Takes as many rows as the text has, so that missing or surplus ones show up in RowDifference.
std::vector<Row> TextRows(const std::string& text) {
  std::vector<Row> rows;
  int row = 0;
  for (const std::string& line : LinesOf(text)) rows.push_back({++row, "", line});
  return rows;
}

// The rows of colours in the golden form, the blank line between the blocks
// left out.
std::vector<Row> ColourRows(const std::string& readable) {
  std::vector<Row> rows;
  const std::vector<std::string> lines = LinesOf(readable);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i);
    if (n < kRows) {
      rows.push_back({n + 1, " foreground", lines[i]});
    } else if (n > kRows) {
      rows.push_back({n - kRows, " background", lines[i]});
    }
  }
  return rows;
}

// The rows that differ, those that vary aside, as one problem: how many and
// the first few with what was wanted and what came; empty when none differ.
std::string RowDifference(const std::string& file, const std::vector<Row>& want,
                          const std::vector<Row>& got, const std::set<int>& varying) {
  std::string shown;
  int differing = 0;
  // Goes on to the end of the longer list, so a row that only one side has counts as a difference.
  const std::size_t n = std::max(want.size(), got.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Row* w = i < want.size() ? &want[i] : nullptr;
    const Row* g = i < got.size() ? &got[i] : nullptr;
    // i is below the larger size, so at least one of w and g is set.
    const Row& any = w ? *w : *g;
    // The set holds screen rows, so one entry leaves out both the foreground and the background
    // line of that row.
    if (varying.count(any.row)) continue;
    if (w && g && w->line == g->line) continue;
    // Rows beyond the third are still counted for the heading, only not shown.
    if (differing++ >= kRowsShown) continue;
    const std::string label = "  row " + std::to_string(any.row) + any.what;
    shown += "\n" + label + " want " + (w ? Quoted(w->line) : "no such row");
    // Blanks as wide as the label put the two quoted rows exactly below each other.
    shown +=
        "\n" + std::string(label.size(), ' ') + "  got " + (g ? Quoted(g->line) : "no such row");
  }
  if (differing == 0) return "";
  const std::string count =
      std::to_string(differing) + (differing == 1 ? " row differs" : " rows differ");
  return file + ": " + count + " from the session's" + shown +
         (differing > kRowsShown ? "\n  ..." : "");
}

// A text or colours file with the rows that vary blank.
std::string BlankText(const std::string& text, const std::set<int>& varying) {
  std::string out;
  int row = 0;
  for (const std::string& line : LinesOf(text)) {
    // A varying row becomes 80 blanks, so its changing content never reaches the golden file and
    // the file keeps its number of lines.
    out += (varying.count(++row) ? std::string(kColumns, ' ') : line) + "\n";
  }
  return out;
}

std::string BlankColours(const std::string& readable, const std::set<int>& varying) {
  std::string out;
  const std::vector<std::string> lines = LinesOf(readable);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i);
    // The gap at index 25 is neither, and so is copied unchanged.
    const bool fg = n<kRows, bg = n> kRows;
    if (fg && varying.count(n + 1)) {
      // A varying row gets foreground 7 and, in the other block, background 0, so the result is
      // still a valid file of colours.
      out += std::string(kColumns, '7') + "\n";
    } else if (bg && varying.count(n - kRows)) {
      out += std::string(kColumns, '0') + "\n";
    } else {
      out += lines[i] + "\n";
    }
  }
  return out;
}

// Where two pictures differ, or why one cannot be read; empty when their
// pixels are the same.
std::string PictureDifference(const fs::path& golden, const fs::path& written) {
  std::string error;
  const Picture want = ReadPicture(golden, error);
  if (!error.empty()) return error;
  const Picture got = ReadPicture(written, error);
  if (!error.empty()) return error;
  // The sizes must agree before the loop below, which uses the length of want to index got.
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
  // i is the index of a pixel's first colour byte, three to a pixel. In a picture 640 wide, byte
  // 1926 is pixel 642, which is reported as (2, 1).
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

const std::set<int>& RowsOf(const VaryingRows& varying, const std::string& snap) {
  // Static, because a reference is returned and the empty set must outlive the call.
  static const std::set<int> kNone;
  const auto found = varying.find(snap);
  return found == varying.end() ? kNone : found->second;
}

}  // namespace

// Turns the session's 25 lines of 160 digits into the golden form, or gives nothing if the text
// isn't of that shape. Digits alternate between foreground and background: a line beginning 7071
// gives 77 to the first block and 01 to the second.
std::optional<std::string> ReadableColours(const std::string& snapshot) {
  const std::vector<std::string> lines = LinesOf(snapshot);
  if (lines.size() != kRows) return std::nullopt;
  std::string fg, bg;
  for (const std::string& line : lines) {
    if (!AllOf(line, 2 * kColumns, kForegrounds)) return std::nullopt;
    for (int column = 0; column < kColumns; ++column) {
      fg += line[2 * column];
      bg += line[2 * column + 1];
    }
    fg += '\n';
    bg += '\n';
  }
  // The check in the loop lets 0 to F through at both places, so the narrower range of the
  // backgrounds is checked here.
  if (bg.find_first_not_of("01234567\n") != std::string::npos) return std::nullopt;
  // fg already ends in a newline, so one more makes the blank line between the blocks.
  return fg + "\n" + bg;
}

// The reverse of ReadableColours, and strict about the form. On failure the reason goes into why,
// which may be null; its wording follows on from "... is ".
std::optional<std::string> SnapshotColours(const std::string& readable, std::string* why) {
  const auto fail = [why](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::vector<std::string> lines = LinesOf(readable);
  // Looked for before the count of lines, which would refuse the old form as well but with a less
  // useful reason.
  if (!lines.empty() && AllOf(lines[0], 2 * kColumns, kForegrounds)) {
    return fail(
        "in the old form of 160 digits a row (tools/convert_colour_goldens.sh converts it)");
  }
  // 51 lines are wanted. Empty text fails on the count, so back() is not reached for it. The last
  // newline is checked here because LinesOf doesn't show whether it was there.
  if (lines.size() != 2 * kRows + 1 || readable.back() != '\n') {
    return fail("not 25 rows of foregrounds, a blank line and 25 rows of backgrounds");
  }
  if (!lines[kRows].empty()) return fail("line 26, between the two blocks, is not blank");
  std::string snapshot;
  for (int row = 0; row < kRows; ++row) {
    const std::string& fg = lines[row];
    // The background of a row lies 26 lines below its foreground, past the 25 rows and the gap.
    const std::string& bg = lines[row + kRows + 1];
    if (!AllOf(fg, kColumns, kForegrounds)) {
      return fail("row " + std::to_string(row + 1) + " of the foregrounds is not 80 digits 0..F");
    }
    if (!AllOf(bg, kColumns, kBackgrounds)) {
      return fail("row " + std::to_string(row + 1) + " of the backgrounds is not 80 digits 0..7");
    }
    for (int column = 0; column < kColumns; ++column) {
      snapshot += fg[column];
      snapshot += bg[column];
    }
    snapshot += '\n';
  }
  return snapshot;
}

std::vector<std::string> GoldenProblems(const fs::path& golden, const std::set<std::string>& snaps,
                                        const fs::path& written, const VaryingRows& varying) {
  const std::string folder = golden.filename().string() + "/";
  if (!fs::is_directory(golden)) return {"no golden folder " + folder};
  std::vector<std::string> problems;
  // Names of the golden files that belong to a snapshot of the script; the checks below go by this
  // set and not by the folder.
  std::set<std::string> kept;
  for (const auto& entry : fs::directory_iterator(golden)) {
    const std::string file = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    // A subfolder, a name the script doesn't take and any other extension are each reported as a
    // stray.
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
    // The .txt stands for the whole snapshot: it is expected for a screen without text too, where
    // it is blank.
    if (!fs::exists(written / (snap + ".txt"))) {
      problems.push_back("the session wrote no snapshot " + snap);
      continue;
    }
    const std::string text = ReadFile(written / (snap + ".txt"));
    const bool has_text = !AllBlank(text);
    // The three cases exclude each other, so a snapshot gets at most one message about which of
    // its text files are kept.
    if (txt != col) {
      problems.push_back(folder + snap + (txt ? ".txt without its .col" : ".col without its .txt"));
    } else if (has_text && !txt) {
      problems.push_back(folder + snap + ".txt and .col are missing");
    } else if (!has_text && txt) {
      problems.push_back(folder + snap + ".txt and .col of a screen without text are kept");
    }
    if (!has_text && !png) problems.push_back(folder + snap + ".png is missing");
    const std::set<int>& rows = RowsOf(varying, snap);
    if (txt) {
      const std::string difference =
          RowDifference(folder + snap + ".txt", TextRows(ReadFile(golden / (snap + ".txt"))),
                        TextRows(text), rows);
      if (!difference.empty()) problems.push_back(difference);
    }
    if (col) {
      const std::string kept_colours = ReadFile(golden / (snap + ".col"));
      const std::optional<std::string> got = ReadableColours(ReadFile(written / (snap + ".col")));
      std::string why;
      // The conversion serves only as a check of the golden file's form; its result isn't used,
      // just the reason.
      if (!SnapshotColours(kept_colours, &why)) {
        problems.push_back(folder + snap + ".col is " + why);
      } else if (!got) {
        problems.push_back("the session's " + snap + ".col is no snapshot of colours");
      } else {
        const std::string difference =
            RowDifference(folder + snap + ".col", ColourRows(kept_colours), ColourRows(*got), rows);
        if (!difference.empty()) problems.push_back(difference);
      }
    }
    // A screen with text may have a picture as well, and then that is compared too.
    if (png) {
      const std::string difference =
          PictureDifference(golden / (snap + ".png"), written / (snap + ".png"));
      if (!difference.empty()) problems.push_back(folder + snap + ".png: " + difference);
    }
  }
  return problems;
}

// Returns the names of the files written or removed, so an empty list means that the goldens were
// up to date. Files of names outside snaps are left alone and remain for GoldenProblems to report.
std::vector<std::string> UpdateGoldens(const fs::path& golden, const std::set<std::string>& snaps,
                                       const fs::path& written, const VaryingRows& varying) {
  std::vector<std::string> changed;
  fs::create_directories(golden);
  const std::string folder = golden.filename().string() + "/";
  const auto put = [&](const std::string& file, const std::string& bytes) {
    // The same bytes are not written again, which keeps the file out of the list of changes.
    if (fs::exists(golden / file) && ReadFile(golden / file) == bytes) return;
    WriteFile(golden / file, bytes);
    changed.push_back(folder + file);
  };
  const auto drop = [&](const std::string& file) {
    // remove gives false for a file that wasn't there, so only a real removal is listed.
    if (fs::remove(golden / file)) changed.push_back(folder + file + " (removed)");
  };
  for (const std::string& snap : snaps) {
    if (!fs::exists(written / (snap + ".txt"))) continue;
    const std::string text = ReadFile(written / (snap + ".txt"));
    const std::set<int>& rows = RowsOf(varying, snap);
    const bool has_text = !AllBlank(text);
    if (has_text) {
      put(snap + ".txt", BlankText(text, rows));
      const std::optional<std::string> colours =
          ReadableColours(ReadFile(written / (snap + ".col")));
      if (colours) put(snap + ".col", BlankColours(*colours, rows));
    } else {
      // A screen that no longer has text must lose both files, or GoldenProblems would report them
      // as kept.
      drop(snap + ".txt");
      drop(snap + ".col");
    }
    // Without text the picture is required; with text it is renewed only where one is already
    // kept.
    if (!has_text || fs::exists(golden / (snap + ".png"))) {
      const std::string picture = ReadFile(written / (snap + ".png"));
      // A picture with the same pixels stays as it is, whatever its bytes.
      if (!fs::exists(golden / (snap + ".png")) ||
          !PictureDifference(golden / (snap + ".png"), written / (snap + ".png")).empty()) {
        WriteFile(golden / (snap + ".png"), picture);
        changed.push_back(folder + snap + ".png");
      }
    }
  }
  return changed;
}

// Leaves a copy of the session's files in a folder of its own. That folder is removed first, so
// nothing of an earlier run stays in it, and written must therefore not lie inside it.
void KeepActual(const fs::path& written, const fs::path& actual) {
  fs::remove_all(actual);
  fs::create_directories(actual);
  for (const auto& entry : fs::directory_iterator(written)) {
    if (!entry.is_regular_file()) continue;
    const fs::path to = actual / entry.path().filename();
    if (entry.path().extension() == ".col") {
      const std::string bytes = ReadFile(entry.path());
      // Colours are stored in the golden form, ready to be held against the golden file; a file
      // that can't be converted keeps its own bytes.
      WriteFile(to, ReadableColours(bytes).value_or(bytes));
    } else {
      fs::copy_file(entry.path(), to);
    }
  }
}

}  // namespace morva::testing
