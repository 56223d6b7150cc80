#pragma once

// The golden files of scripted sessions: how they are kept, compared with
// what a session wrote, refreshed, and how a session that does not match is
// left for a reviewer.
//
// A golden folder NAME/ keeps, of each snapshot SNAP its script takes
// (snap:SNAP), although the program always writes all three:
//  - SNAP.txt and SNAP.col, the two together, for every screen that shows
//    some text; not for a screen without any (its SNAP.txt all blanks, as a
//    graphics screen with no cell text such as the title), where they say
//    nothing;
//  - SNAP.png where the picture matters; it is the one golden of a screen
//    without text.
// SNAP.txt is the session's text byte for byte. SNAP.col keeps the colours
// in a form a reader can follow (see ReadableColours), which the comparison
// converts from the session's own. Pictures are compared pixel for pixel as
// decoded, so that the same picture written by another PNG encoder still
// matches.
//
// Rows of a snapshot that vary from run to run (a script's "# varies: SNAP
// ROW..." lines) are left out of the comparison, in the text and the
// colours alike, and kept blank in the golden files.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morva::testing {

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

// A snapshot's colours (25 lines of 160 hexadecimal digits, foreground then
// background of each cell) as a golden file keeps them: 25 lines of 80
// foreground digits (0..F), one a cell, then a blank line, then 25 lines of
// 80 background digits (0..7). Row r of the screen is line r of the
// foregrounds and line 26 + r of the backgrounds. Nothing when the snapshot
// is not in its form.
std::optional<std::string> ReadableColours(const std::string& snapshot);

// The other way: a golden file's colours in the snapshot's form; nothing when
// `readable` is not in the form above. `why` says what is wrong with it.
std::optional<std::string> SnapshotColours(const std::string& readable, std::string* why = nullptr);

// The rows (counted from 1) of each snapshot that vary.
using VaryingRows = std::map<std::string, std::set<int>>;

// Everything wrong with the golden folder `golden` of a script that takes
// the snapshots `snaps`, against the files a session wrote into `written`,
// the rows that vary aside; one entry each (a file whose rows differ shows
// the first of them, numbered, with what was wanted and what came), none
// when all is well.
std::vector<std::string> GoldenProblems(const std::filesystem::path& golden,
                                        const std::set<std::string>& snaps,
                                        const std::filesystem::path& written,
                                        const VaryingRows& varying = {});

// Rewrites the golden folder from what the session wrote, as the rule above
// keeps it: the text and colours of each snapshot with text, its picture
// where the folder kept one or the screen has no text, the rows that vary
// blank. Files of snapshots the script no longer takes are left for the
// comparison to name. Returns the files it changed.
std::vector<std::string> UpdateGoldens(const std::filesystem::path& golden,
                                       const std::set<std::string>& snaps,
                                       const std::filesystem::path& written,
                                       const VaryingRows& varying = {});

// Copies what the session wrote into `actual` (made afresh), the colours in
// the golden form, so that the folder compares with the golden folder file
// by file.
void KeepActual(const std::filesystem::path& written, const std::filesystem::path& actual);

}  // namespace morva::testing
