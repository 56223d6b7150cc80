#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morva {

// The folder a file of that name is in: "." for a bare name.
[[nodiscard]] std::filesystem::path DirectoryOf(const std::filesystem::path& path);

// One file to be replaced: its name and its whole new contents.
struct NewFile {
  std::string path;
  std::string_view bytes;
};

// Why files could not be replaced.
struct FileFault {
  std::string path;     // the file the failing step was about
  int errno_value = 0;  // the failing call's errno
  // The name stands for something that is never replaced: a folder, a FIFO
  // or a device, a link that leads nowhere or round in a loop, a file this
  // user may not write, or one whose owner, group or permissions the new
  // file cannot take.
  bool refused = false;
  // "PATH: reason", in one line.
  [[nodiscard]] std::string Describe() const;
};

// Replaces each file by its new contents, so that no file is ever seen half
// written: each is first written to a hidden file ".morva-XXXXXXXXXXXXXXXX.tmp"
// (16 random hexadecimal digits) beside the one it replaces, flushed to the
// disk and given the old file's owner, group and permissions; only when
// every one is complete are they renamed into place, in the order given.
// The hidden file is made under a name no file has, another on a collision;
// one that replaces a file has no permission for group and others until it
// has taken the old file's. A name that is a symbolic link to a regular file is written
// through: the new file goes beside the link's target and is renamed over
// it, and the link stays. No file that a replacement did not make is ever
// removed: a replacement killed half-way (the power failed) leaves its
// hidden file, and the real file whole, old or new. On a failure before the
// renames every file stays as it was and no hidden file is left; a rename
// that fails leaves the files renamed before it in place.
//
// A missing folder gives ENOENT or ENOTDIR, a folder that takes no new
// files EACCES, a full disk ENOSPC or EDQUOT.
[[nodiscard]] std::optional<FileFault> ReplaceFiles(std::span<const NewFile> files);

[[nodiscard]] std::optional<FileFault> ReplaceFile(const std::string& path, std::string_view bytes);

// The same, for a caller that only reports the fault: false, with
// "PATH: reason" in `error`, when the file could not be replaced.
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace morva
