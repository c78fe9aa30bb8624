// Huge-page advice: the one place that knows the system call.
#include "sort/fresh_memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseHugePages([[maybe_unused]] void *start, [[maybe_unused]] std::size_t length) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
  // Rounds the start up and the end down to 2 MiB: a start at 3 MiB with length 4 MiB advises only
  // the one page from 4 MiB to 6 MiB.
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + hugePage - 1) & ~(hugePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(hugePage - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}
