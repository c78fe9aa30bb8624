// Large working buffers of a sort run. Touching fresh memory a 4 KiB page at a time costs more
// than copying the text into it; on Linux such buffers ask for 2 MiB pages instead. Header only,
// so that a host reading a long document into memory can ask the same.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Advises that [start, start + length) be backed by huge pages where the system offers them;
// only whole aligned huge pages inside the range are affected, and nothing is reported. To help,
// it must come before the memory is first touched.
inline void adviseHugePages([[maybe_unused]] void *start,
                            [[maybe_unused]] std::size_t length) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + hugePage - 1) & ~(hugePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(hugePage - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}
