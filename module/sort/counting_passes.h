// The counting passes of the radix sort: counting a key byte over a group, turning counts into
// bucket starts, and moving the records to their buckets in the other array, stably.
#pragma once

#include "module/sort/line_keys.h"
#include "module/sort/radix_groups.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

// Included by radix_order.cpp alone: the phases have internal linkage there, as the compiler then
// inlines and specialises them into the driver as freely as the parts of one file.
namespace linekeys {
namespace {

// A key byte's shift and its value. A byte past the key would shift by a negative count, which
// C++ leaves undefined and which x86 takes modulo 64, counting some other byte without a word.
constexpr int shiftOf(int byte) {
  assert(byte >= 0 && byte <= lastKeyByte && "a key byte lies within the key");
  return 8 * (lastKeyByte - byte);
}
inline std::uint32_t byteAt(Key key, int shift) {
  return static_cast<std::uint32_t>(key >> shift) & 0xFF;
}

// What one pass over a group's keys finds: the bits in which any key differs from the first, the
// first byte that differs, and how many keys hold each value of that byte.
struct Survey {
  Key first;
  Key differing;
  int byte;
  std::uint32_t counts[256];
};

// One pass counts the byte most likely to differ (the one after the byte that split the group
// from its parent) and finds which keys differ at all; a second pass counts the byte that differs
// first when that guess was wrong, as shared leading bytes such as indentation make it.
inline void surveyKeys(const Group &group, int likelyByte, Survey &survey) {
  survey.first = group.from[0].key;
  survey.differing = 0;
  std::fill(std::begin(survey.counts), std::end(survey.counts), 0);
  for (std::size_t i = 0; i < group.count; ++i) {
    const Key key = group.from[i].key;
    survey.differing |= key ^ survey.first;
    ++survey.counts[byteAt(key, shiftOf(likelyByte))];
  }
  survey.byte = std::countl_zero(survey.differing) / 8;
  if (survey.differing == 0 || survey.byte == likelyByte) return;
  std::fill(std::begin(survey.counts), std::end(survey.counts), 0);
  for (std::size_t i = 0; i < group.count; ++i)
    ++survey.counts[byteAt(group.from[i].key, shiftOf(survey.byte))];
}

// Turns counts of a byte into the starts of its buckets. Every key agrees with `first` outside
// the bits of `differing`, so only the buckets those bits span can be filled: letters need 64
// buckets, not 256, and small groups feel that. Answers the first largest bucket.
inline std::uint32_t startsFrom(std::uint32_t *counts, Key first, Key differing, int shift) {
  const std::uint32_t spread = byteAt(differing, shift);
  const std::uint32_t low = byteAt(first, shift) & ~spread;
  std::uint32_t start = 0;
  std::uint32_t largest = low;
  std::uint32_t largestSize = 0;
  for (std::uint32_t bucket = low; bucket <= (low | spread); ++bucket) {
    const std::uint32_t size = std::exchange(counts[bucket], start);
    if (size > largestSize) {
      largest = bucket;
      largestSize = size;
    }
    start += size;
  }
  return largest;
}

// Moves the group's records to the other array, each to the next place of its bucket by the key
// byte at `shift`: `starts` holds where the buckets begin, and then where they end.
inline void moveByByte(const Group &group, int shift, std::uint32_t *starts) {
  for (std::size_t i = 0; i < group.count; ++i)
    group.to[starts[byteAt(group.from[i].key, shift)]++] = group.from[i];
}

// The same by the first pair of key bytes, from `counts` of each pair, which become the ends of
// the buckets.
inline void moveByFirstPair(const Group &group, std::uint32_t *counts) {
  std::uint32_t start = 0;
  for (std::size_t pair = 0; pair < pairCount; ++pair) start += std::exchange(counts[pair], start);
  for (std::size_t i = 0; i < group.count; ++i)
    group.to[counts[firstPair(group.from[i].key)]++] = group.from[i];
}

} // namespace
} // namespace linekeys
