#pragma once

#include <string>

#include "platform/video.h"

namespace morva {

// The screen as a snapshot lists it: 25 lines of exactly 80 characters, each
// cell's code page 437 character as UTF-8 (code 0 as a blank), each line
// ended by "\n". In graphics mode these are the characters last drawn as cell
// text, blanks elsewhere.
std::string SnapshotText(const Video& video);

// The colours of the same cells: 25 lines of 160 hexadecimal digits (upper
// case), the foreground then the background digit (0..7) of each cell.
std::string SnapshotColours(const Video& video);

// Writes dir/name.txt, dir/name.col and dir/name.png (the 640x350 picture
// of RenderPicture), all three renamed into place only when all three are
// complete (as ReplaceFiles does). Gives false and a one-line reason on the
// first file that cannot be written; the old files then stay as they were.
bool WriteSnapshot(const Video& video, const std::string& dir, const std::string& name,
                   std::string& error);

}  // namespace morva
