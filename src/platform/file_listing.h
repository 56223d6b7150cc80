#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

// One name of a folder listing, as the folder holds it (bytes of the file
// system's own encoding), and whether it names a folder.
struct ListedFile {
  std::string name;
  bool is_directory = false;
  bool operator==(const ListedFile&) const = default;
};

// Whether a name matches a DOS file mask such as "*.MRV": "*" stands for any
// run of characters, "?" for any one character, letters match in either
// case, as names did on the machines the design files come from.
[[nodiscard]] bool MatchesMask(std::string_view name, std::string_view mask) noexcept;

// The entries of the current directory whose names match the mask, sorted
// by name. A link counts as what it points to. Empty when the directory
// cannot be read.
[[nodiscard]] std::vector<ListedFile> ListMatchingFiles(std::string_view mask);

// The current directory as an absolute path; empty when it cannot be found
// (it was removed under us).
[[nodiscard]] std::string CurrentDirectory();

// The bytes a user may still write on the disk of the current directory;
// none when the system cannot tell.
[[nodiscard]] std::optional<std::uint64_t> FreeDiskBytes();

}  // namespace morva
