/*
 * Keeps two pieces of process-wide state, the replayed input's name and one scratch folder, each
 * in a function-local static built on first use. Writing or emptying goes through the folder's
 * accessor, so either may create it. A failed property prints the stored name, so it must be set
 * before the input runs.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace morva::fuzz {

namespace {

std::string& InputName() {
  static std::string name;
  return name;
}

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morva-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the path is taken from the buffer only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

void PropertyFailed(const char* property, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  if (!InputName().empty()) std::fprintf(stderr, "  input: %s\n", InputName().c_str());
  // Abort runs no static destructors, so the scratch folder outlives a failure.
  std::abort();
}

void SetInputName(std::string name) {
  InputName() = std::move(name);
}

const std::filesystem::path& ScratchDir() {
  static const Scratch scratch;
  return scratch.path;
}

void EmptyScratchDir() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = ScratchDir() / name;
  // The temporary stream closes at the end of this statement, flushing the bytes before the caller
  // gets the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace morva::fuzz
