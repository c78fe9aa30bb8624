// The memory a replacement needs, tried before anything is deleted.
#include "module/hostcalls/replacement_memory.h"
#include "tests/address_sanitizer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t megabyte = std::uint64_t{1} << 20;

TEST(ReplacementMemory, NamesTheBlocksTheControlMayAllocateAtOnce) {
  constexpr std::uint64_t perLine = 4 * sizeof(void *);
  const struct {
    const char *name;
    ReplacementSize size;
    std::vector<std::uint64_t> blocks;
  } cases[] = {
      // The deleted text's undo copy is made before the deletion, the new text's after it; the
      // buffers stay where they are when the new text fits the room the old one leaves.
      {"inner range, same length", {1000, 100, 100, 10}, {100, 100}},
      {"inner range, shorter", {1000, 100, 90, 9}, {100, 90}},
      {"inner range of blank lines, removed", {1000, 100, 0, 0}, {100}},
      // A text that grows may outgrow the buffer, which is then made anew beside the old one.
      {"inner range, one byte longer", {1000, 100, 101, 10}, {100, 101, 1251, 1251, 10 * perLine}},
      // Deleting a whole document frees its buffers, and the insertion makes them again.
      {"whole document", {1000, 1000, 1000, 10}, {1000, 1000, 1250, 1250, 10 * perLine}},
      {"empty document", {0, 0, 0, 0}, {}},
      // One byte is still a block of its own, and a document of one byte is a whole document.
      {"one byte for one byte", {1000, 1, 1, 1}, {1, 1}},
      {"whole document of one byte", {1, 1, 1, 1}, {1, 1, 1, 1, perLine}},
  };
  for (const auto &c : cases) EXPECT_EQ(replacementBlocks(c.size), c.blocks) << c.name;
}

std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// 0 when a replacement that needs more than the process may still map is refused and a small one
// is not, as a child process under a limit of address space finds.
int refusesOnlyWhatDoesNotFit() {
  const rlimit limit{addressSpaceInUse() + 256 * megabyte, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  // Each block fits alone; together they do not.
  if (roomForReplacement({200 * megabyte, 200 * megabyte, 200 * megabyte, 1000})) return 1;
  if (!roomForReplacement({megabyte, megabyte, megabyte, 1000})) return 2;
  return 0;
}

TEST(ReplacementMemory, RefusesWhatTheProcessCannotMapAtOnce) {
  if (underAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps more than any limit allows";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(refusesOnlyWhatDoesNotFit()), testing::ExitedWithCode(0), "");
}

} // namespace
