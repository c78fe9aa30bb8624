// The sizes at which the fast ordering changes its way of working, and the working memory it needs
// for a list; the tests put cases on both sides of each.
#pragma once

#include "module/sort/checked_size.h"
#include "module/sort/code_paths.h"
#include "module/sort/line_keys.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace radixlimits {
// From this many lines on, the first pass sorts on the first two key bytes at once, counted
// while the records are made: a pass fewer over memory that the cache does not hold.
inline constexpr std::size_t wideLimit = std::size_t{1} << 17;
// Up to this many lines a group stays in the cache and is sorted on two bytes at once.
inline constexpr std::size_t pairLimit = 1024;
// Up to this many lines a group is cheaper to finish by insertion than by another counting pass.
inline constexpr std::size_t insertionLimit = 32;
// After this many passes in a row that each leave nearly the whole group in one bucket (nested
// prefixes peel off a few lines a byte), merging costs less than more passes.
inline constexpr int poorPassLimit = 4;
} // namespace radixlimits

// The working memory orderByRadix needs for `count` lines, in bytes: 16 a line on 64-bit systems,
// where the list's own storage is the other half of it, and 32 where a view is smaller, plus
// 256 KiB of counts from radixlimits::wideLimit lines on. Empty where that does not fit a `Size`,
// as on a 32-bit system from about 2^27 lines on. `Size` is std::uint32_t or std::uint64_t, so
// that the tests take a 32-bit system's sizes on any machine.
template <class Size>
std::optional<Size> radixOrderBytes(Size count) {
  using linekeys::Record;
  constexpr Size recordBytes = (recordsInTheLineList ? 1 : 2) * sizeof(Record);
  const std::optional<Size> records = sizeProduct<Size>(recordBytes, count);
  if (!records || count < radixlimits::wideLimit) return records;
  return sizeSum<Size>(*records, static_cast<Size>(linekeys::pairCount * sizeof(std::uint32_t)));
}
