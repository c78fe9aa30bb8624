// The radix sort's driver: which phase a group goes to, by its size and by what a survey of its
// keys finds, and the loop on the largest part that keeps the stack at log2 levels.
#pragma once

#include "module/sort/counting_passes.h"
#include "module/sort/key_insertion_sort.h"
#include "module/sort/lcp_merge_sort.h"
#include "module/sort/line_keys.h"
#include "module/sort/radix_groups.h"
#include "module/sort/radix_limits.h"
#include "module/sort/record_keys.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

// Included by radix_order.cpp alone: the phases have internal linkage there, as the compiler then
// inlines and specialises them into the driver as freely as the parts of one file.
namespace linekeys {
namespace {

// Passes in a row that left nearly the whole group in one part, as nested prefixes (a, aa, aaa,
// ...) do when they peel off a few lines a byte; past poorPassLimit of them, merging costs less.
class PoorPasses {
public:
  bool tooMany(std::size_t before, std::size_t after) {
    inARow_ = after > before - before / 16 ? inARow_ + 1 : 0;
    return inARow_ >= radixlimits::poorPassLimit;
  }

private:
  int inARow_ = 0;
};

// What a pass leaves to do: the largest part of the group, not yet sorted (empty if none), the
// key bytes its lines are now known to share beyond the group's depth, and the byte of their
// keys most likely to differ next.
struct Rest {
  Group group;
  std::size_t decided;
  int likelyByte;
};

// Sorts groups of records by their keys. Every group it recurses on is at most half of its parent,
// and it loops on the rest: the stack stays at log2 levels, whatever the lines.
template <bool Fold>
class RadixSort {
public:
  explicit RadixSort(const GroupLines &lines) : lines_(lines) {}

  // Sorts a group whose lines agree in their first `depth` compared bytes and whose keys hold the
  // next eight.
  void sort(Group group, std::size_t depth, int likelyByte = 0) const {
    PoorPasses poorPasses;
    for (;;) {
      if (group.count <= radixlimits::insertionLimit) {
        insertionSort<Fold>(lines_, group.settle(), group.count, depth);
        return;
      }
      Survey survey;
      surveyKeys(group, likelyByte, survey);
      if (survey.differing == 0) {
        // Equal keys of ended parts are equal lines, already in document order.
        if (endsWithin(survey.first)) {
          group.settle();
          return;
        }
        depth = sharedPrefix<Fold>(lines_.linesOf(group.from), group.count, lines_.column,
                                   lines_.agreedAfter(depth, lastKeyByte));
        loadKeys<Fold>(group.from, group.count, lines_.text, lines_.column, depth);
        likelyByte = 0;
        continue;
      }
      const Rest rest = group.count <= radixlimits::pairLimit && survey.byte < lastKeyByte
                            ? sortByPair(group, depth, survey)
                            : sortByByte(group, depth, survey);
      if (rest.group.count == 0) return;
      if (poorPasses.tooMany(group.count, rest.group.count))
        return mergeGroup(rest.group,
                          lines_.agreedAfter(depth, static_cast<int>(rest.decided) - 1));
      group = rest.group;
      likelyByte = rest.likelyByte;
    }
  }

  // Sorts a large group on its first two key bytes at once, in one pass where bytes would take
  // two; `counts` holds how many keys begin with each pair of bytes, and is overwritten.
  void sortWide(Group group, std::size_t depth, std::uint32_t *counts) const {
    moveByFirstPair(group, counts);
    const Group moved = group.moved();
    std::uint32_t begin = 0;
    for (std::size_t pair = 0; pair < pairCount; begin = counts[pair++]) {
      const Group bucket = moved.part(begin, counts[pair] - begin);
      // A zero byte in the pair means parts that ended there: equal lines, in document order.
      if (bucket.count != 0 && ((pair & 0xFF) == 0 || pair < 0x100))
        bucket.settle();
      else if (bucket.count != 0)
        sort(bucket, depth, 2);
    }
  }

private:
  // One counting pass on `survey.byte`. Every bucket but the largest is sorted here; the largest
  // is left for the caller to loop on, so that the stack stays at log2 levels.
  Rest sortByByte(const Group &group, std::size_t depth, Survey &survey) const {
    const int shift = shiftOf(survey.byte);
    const std::uint32_t low = byteAt(survey.first, shift) & ~byteAt(survey.differing, shift);
    const std::uint32_t high = low | byteAt(survey.differing, shift);
    const std::uint32_t largest = startsFrom(survey.counts, survey.first, survey.differing, shift);
    // The counts turn from bucket starts into bucket ends.
    moveByByte(group, shift, survey.counts);
    const Group moved = group.moved();
    const int likelyByte = std::min(survey.byte + 1, lastKeyByte);
    Group largestBucket{};
    std::uint32_t begin = 0;
    for (std::uint32_t value = low; value <= high; begin = survey.counts[value++]) {
      const Group bucket = moved.part(begin, survey.counts[value] - begin);
      if (value == largest)
        largestBucket = bucket;
      else
        sortBucket(bucket, depth, value == 0, likelyByte);
    }
    // Bucket 0 holds parts that ended: equal lines, in document order.
    if (largest == 0) {
      largestBucket.settle();
      return {};
    }
    return {largestBucket, static_cast<std::size_t>(survey.byte) + 1, likelyByte};
  }

  // A part that a pass split off; `ended` when its lines' compared parts all ended before it.
  void sortBucket(const Group &bucket, std::size_t depth, bool ended, int likelyByte) const {
    if (bucket.count == 0) return;
    if (ended || bucket.count == 1)
      bucket.settle();
    else if (bucket.count <= radixlimits::insertionLimit)
      insertionSort<Fold>(lines_, bucket.settle(), bucket.count, depth);
    else
      sort(bucket, depth, likelyByte);
  }

  // A group small enough to stay in the cache is sorted on two bytes, `survey.byte` and the next,
  // by two stable counting passes, the second byte first: no branch depends on the keys, where
  // insertion sorts of the many small buckets that one byte leaves mispredict at every line. The
  // group ends at home, sorted but for its largest run of lines that still agree, which is left
  // for the caller to loop on, as the largest bucket is.
  Rest sortByPair(const Group &group, std::size_t depth, Survey &survey) const {
    const int shift = shiftOf(survey.byte);
    std::uint32_t secondCounts[256] = {};
    for (std::size_t i = 0; i < group.count; ++i)
      ++secondCounts[byteAt(group.from[i].key, shift - 8)];
    startsFrom(secondCounts, survey.first, survey.differing, shift - 8);
    moveByByte(group, shift - 8, secondCounts);
    startsFrom(survey.counts, survey.first, survey.differing, shift);
    moveByByte(group.moved(), shift, survey.counts);
    // Two passes bring the records back where they were.
    const Group sorted{group.home(), group.away(), group.count, true};
    group.settle();
    return sortRunsButTheLargest(sorted, depth, survey.byte);
  }

  // Sorts the runs of a group sorted by bytes `byte` and `byte` + 1 whose keys agree on both, but
  // for the largest, which it answers; runs whose parts ended within those bytes are equal lines.
  Rest sortRunsButTheLargest(const Group &group, std::size_t depth, int byte) const {
    assert(group.fromIsHome && "the runs are read where the pair passes left them");
    const int likelyByte = std::min(byte + 2, lastKeyByte);
    const int agreeing = shiftOf(byte + 1);
    Group largest = group.part(0, 0);
    for (std::size_t begin = 0; begin < group.count;) {
      const Key run = group.from[begin].key >> agreeing;
      std::size_t end = begin + 1;
      while (end < group.count && (group.from[end].key >> agreeing) == run) ++end;
      Group current = group.part(begin, end - begin);
      begin = end;
      if (current.count < 2 || (run & 0xFF) == 0) continue;
      // Every run but the largest is at most half the group: the stack stays at log2 levels.
      if (current.count > largest.count) std::swap(current, largest);
      sortBucket(current, depth, false, likelyByte);
    }
    return {largest, static_cast<std::size_t>(byte) + 2, likelyByte};
  }

  void mergeGroup(const Group &group, std::size_t depth) const {
    LcpMergeSort<Fold>(lines_.text, lines_.column)
        .sort(group.settle(), group.away(), group.count, depth);
  }

  GroupLines lines_;
};

} // namespace
} // namespace linekeys
