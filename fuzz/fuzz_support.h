#pragma once

// What the fuzz targets share: property checks that end the run where a
// property fails (so that a fuzzing engine keeps the input, and a replay of
// the seeds fails its test), a scratch folder of the process's own, and a
// reader that turns input bytes into values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace morva::fuzz {

// Says which property failed, and for which input when a replay names it,
// then aborts.
[[noreturn]] void PropertyFailed(const char* property, const char* file, int line,
                                 const std::string& detail);

// The input a replay is running, for the failure message; empty under a
// fuzzing engine, which keeps the input itself.
void SetInputName(std::string name);

#define FUZZ_REQUIRE(property, detail)                                                     \
  do {                                                                                     \
    if (!(property)) ::morva::fuzz::PropertyFailed(#property, __FILE__, __LINE__, detail); \
  } while (false)

// A fresh folder for this process, removed when it ends.
const std::filesystem::path& ScratchDir();

// Removes everything in the scratch folder, so that one input cannot change
// what the next one finds.
void EmptyScratchDir();

// Writes bytes to a file of the scratch folder and returns its path.
std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes);

// Bytes of the input taken from the front; once they run out every value
// is zero.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <typename T>
  T Raw() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    const std::size_t n = std::min(sizeof value, size_ - at_);
    if (n > 0) std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_) + at_, size_ - at_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Whether two values hold the same bytes: a record compared whole.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace morva::fuzz
