#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_listing.h"
#include "program/program.h"

// What the two design-file dialogues share: the listing of the design files
// above their prompts, and the names between the screen's code page 437 and
// the file system's UTF-8.
namespace morva {

// One entry of the listing: the name part padded with blanks to 8
// characters, the extension with its point padded to 4, then "<DIR> " for a
// folder or 6 blanks ("TEST    .MRV      "). A longer name keeps all of it.
std::string ListingEntry(const ListedFile& file);

// The lines of the listing, each at most as wide as the screen from its
// first column: the directory (the first line starts at `first_column`, a
// directory too long for it shows its end after "..."), the entries as many
// to a line as fit in 80 columns, and the free space of the disk in the
// general number format followed by "Bytes free" (no line when it is
// unknown). At most `max_lines` lines: when the entries do not all fit, the
// directory and the free space stay and the later entries are left out, so
// that the dialogue's own texts below are never overwritten or scrolled.
std::vector<std::string> ListingLines(const std::string& directory,
                                      const std::vector<ListedFile>& files,
                                      std::optional<std::uint64_t> free_bytes, int first_column,
                                      int max_lines);

// Writes the listing of the design files in the current directory from the
// write position downward, in the current colour, using no row below
// `last_row`.
void ListDesignFiles(Program& program, int last_row);

// A name typed on the screen (code page 437) as the file system spells it.
std::string TypedToFileName(const std::string& typed);

// A file name as the screen shows it: UTF-8 turned back into code page 437;
// a name that is not UTF-8, or has a character the screen lacks, shows "?"
// for each byte beyond ASCII.
std::string FileNameToScreen(const std::string& name);

}  // namespace morva
