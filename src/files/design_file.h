#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "design/design_record.h"

namespace morva {

// The 11 numbers of a design file in file order: R1, C1, R2, KA, KD, KO, KV
// (Hz/V), FR, N, loop type, detector type.
using DesignFileValues = std::array<double, 11>;

// The file a typed name stands for: the name part upper-cased with ".MRV"
// appended ("test" -> "TEST.MRV"), blanks around it dropped, a backslash
// taken as a directory separator. A directory part is kept as typed, since
// on this machine directory names have a case of their own. A name that is
// empty or holds a character no design-file name may have (* ? " < > | or a
// control character) raises 64, which takes the dialogue back to its name
// prompt.
std::filesystem::path DesignFileName(const std::string& typed_name);

// The values saved for a design: each one widened to 64 bits, KV divided by
// 2*PI back to Hz/V.
DesignFileValues CollectDesignValues(const DesignRecord& record);

// The file's bytes: one number per line ended by CR LF, each in the general
// number format with 15 significant digits, no leading blank, "D" exponents
// (.796000003814697, 4.70000003360838D-08, 15000).
std::string DesignFileText(const DesignFileValues& values);

// Reads 11 numbers, one per line or several to a line separated by commas;
// nothing after the eleventh is read. A file that ends early raises 62, a
// field that is not a number raises 2.
DesignFileValues ParseDesignFile(std::istream& in);

// Stores the values into the record (KV multiplied by 2*PI). A value too
// large for the record raises 6 and leaves the record as it was.
void StoreDesignValues(const DesignFileValues& values, DesignRecord& record);

// Saves the design under the typed name and returns the file name written.
// The new file is written beside the old one and renamed over it, so a save
// that fails half-way leaves the old file as it was. Raises 64 for a bad
// name (also one the file system refuses: too long, or in an encoding or
// with a character it cannot hold), 76 when the directory does not exist, 75
// when the file cannot be created or replaced (also a write-protected design
// file, a name that is a folder, a FIFO or a device, a link that leads
// nowhere or round in a loop, and a new file that cannot take the old one's
// owner, group and permissions), 61 when the disk is full or the file would
// pass the size this user may write, 57 for a device fault. A name that is a
// link to a design file saves into that file and keeps the link.
std::filesystem::path WriteDesignFile(const DesignRecord& record, const std::string& typed_name);

// Loads a design as the load dialogue does: finds the file (the exact
// upper-cased name, else a name matching it ignoring case in the same
// directory), reads all 11 numbers before anything in the record changes,
// stores them, analyses the components and sets the loaded-from-file flag.
// Raises 64 for a bad name (also one the file system refuses), 76 when the
// directory does not exist, 53 when no file matches, 75 when it cannot be
// read, then as ParseDesignFile and StoreDesignValues; errors of the
// analysis come after the values are stored, as they would for any design
// (the load dialogue reads into a copy, so they leave its record alone).
void ReadDesignFile(DesignRecord& record, DesignFlags& flags, const std::string& typed_name);

// Replaces `path` by a file holding `bytes`, as ReplaceFile does: written
// beside the old file (or beside the target of a link) and renamed over it
// only when complete, with the old file's owner, group and permissions.
// Raises the codes listed for WriteDesignFile (75 also for a link that leads
// nowhere or round in a loop, and a new file that cannot take the old one's
// owner and group); a failure leaves the old file untouched.
void ReplaceDesignFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace morva
