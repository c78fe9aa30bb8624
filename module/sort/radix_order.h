// The fast way to the order of orderLines: a stable radix sort of eight-byte keys that falls back
// on a prefix-aware merge sort for long shared prefixes.
#pragma once

#include "module/sort/line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The sizes at which the ordering changes its way of working; the tests put cases on both sides.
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

// Whether no line sorts before the one above it, so that the stable order is the list itself; a
// pass that stops at the first line out of order.
bool inOrderAlready(const std::vector<Line> &lines, std::size_t column, bool foldCase);

// The working memory orderByRadix needs for `count` lines, in bytes: 16 a line on 64-bit systems,
// where the list's own storage is the other half of it, and 32 where a view is smaller, plus
// 256 KiB of counts from radixlimits::wideLimit lines on. Empty where that does not fit a `Size`,
// as on a 32-bit system from about 2^27 lines on. `Size` is std::uint32_t or std::uint64_t, so
// that the tests take a 32-bit system's sizes on any machine.
template <class Size>
std::optional<Size> radixOrderBytes(Size count);
extern template std::optional<std::uint32_t> radixOrderBytes(std::uint32_t);
extern template std::optional<std::uint64_t> radixOrderBytes(std::uint64_t);

// Reorders `lines` exactly as a stable sort under lessCaseSensitive (or lessIgnoringCase when
// `foldCase`) from `column` would, then reverses them all unless `ascending`. `scratch` holds at
// least *radixOrderBytes(lines.size()) bytes, aligned for any object; its contents are lost.
// Allocates nothing. At most UINT32_MAX lines. False, with the list as it was, when the lines
// lie too far apart in memory for 32-bit offsets from the lowest one (never so in one text of
// less than 4 GiB).
bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  std::span<unsigned char> scratch);
