// A key script's memory: how much a long script holds while it is loaded,
// and a load that runs out of memory. This program counts every allocation
// of its own (its operator new and delete stand in for the library's), so
// that a test can see the heap's peak and make memory run out at a chosen
// size, also under AddressSanitizer, which a limit on the address space
// would stop from starting at all.

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/script/script.h"
#include "support/temp_dir.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
// While not zero, an allocation that would take the live heap beyond it
// fails as if memory had run out.
std::atomic<std::size_t> g_limit{0};

void* Allocate(std::size_t size) {
  const std::size_t limit = g_limit.load();
  if (limit != 0 && g_live.load() + size > limit) return nullptr;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) return nullptr;
  const std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Release(p);
}

namespace morva {
namespace {

using testing::TempDir;

// A script of `keys` keys, half of them key names on lines of their own and
// half typed text.
std::string LongScript(std::size_t keys) {
  std::string text;
  for (std::size_t i = 0; i < keys / 4; ++i) text += "Enter\nF1\n";
  text += "snap:middle\n\"";
  text += std::string(keys / 2, '7');
  text += "\"\nsnap:end\n";
  return text;
}

// At most 16 bytes a key for key names and typed text: the steps once
// loaded, and everything the load holds at once besides the file's own text.
TEST(ScriptMemory, LongScriptTakesLittleMorePerKeyThanItsText) {
  const TempDir dir("morva-script-memory");
  constexpr std::size_t kKeys = 400000;
  const std::string text = LongScript(kKeys);
  dir.Write("long.script", text);

  const std::size_t before = g_live.load();
  g_peak = before;
  const ParsedScript parsed = LoadScript((dir / "long.script").string());
  const std::size_t peak = g_peak.load() - before;
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  ASSERT_EQ(parsed.script.size(), kKeys + 2);
  EXPECT_LE(parsed.script.HeapBytes(), kKeys * 16) << "bytes the steps keep";
  EXPECT_LE(peak, text.size() + kKeys * 16) << "bytes at the peak of the load";
  EXPECT_EQ(parsed.script.SnapName(kKeys / 2), "middle");
  EXPECT_EQ(parsed.script.LineOf(kKeys / 2 + 1), static_cast<int>(kKeys / 2 + 2));
}

// Memory that runs out while a script is loaded refuses the script in one
// line, as a script that cannot be read; the program then ends with status 2
// before anything runs.
TEST(ScriptMemory, RunningOutWhileLoadingRefusesTheScript) {
  const TempDir dir("morva-script-memory");
  const std::string path = (dir / "long.script").string();
  dir.Write("long.script", LongScript(200000));
  for (const std::size_t limit : {std::size_t{4096}, std::size_t{600000}, std::size_t{1200000}}) {
    g_limit = g_live.load() + limit;
    const ParsedScript parsed = LoadScript(path);
    g_limit = 0;
    ASSERT_TRUE(parsed.error) << limit;
    EXPECT_TRUE(parsed.script.empty());
    EXPECT_EQ(DescribeScriptError(path, *parsed.error),
              path + ": not enough memory to load the script");
  }
  EXPECT_FALSE(LoadScript(path).error) << "the same script with memory enough";
}

}  // namespace
}  // namespace morva
