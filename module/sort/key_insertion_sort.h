// The radix sort's finish for small groups: insertion by eight-byte keys, with the runs of equal
// keys sorted again by the next eight bytes of their lines.
#pragma once

#include "module/sort/line_keys.h"
#include "module/sort/radix_groups.h"
#include "module/sort/record_keys.h"

#include <cstddef>

// Included by radix_order.cpp alone: the phases have internal linkage there, as the compiler then
// inlines and specialises them into the driver as freely as the parts of one file.
namespace linekeys {
namespace {

inline void insertionSortByKey(Record *records, std::size_t count) {
  for (std::size_t i = 1; i < count; ++i) {
    const Record record = records[i];
    std::size_t j = i;
    for (; j > 0 && record.key < records[j - 1].key; --j) records[j] = records[j - 1];
    records[j] = record;
  }
}

template <bool Fold>
void insertionSortOfRun(const GroupLines &lines, Record *records, std::size_t count,
                        std::size_t depth);

// Sorts a small group whose lines agree in their first `depth` compared bytes by its keys, then
// every run of equal keys by the next eight bytes, loaded once a line. Comparing the lines
// themselves would read two texts far apart in memory at every step; groups whose keys all agree,
// as lines that share a timestamp do, cost one read a line. Inlined where the driver calls it:
// most groups it sorts have a handful of lines, and a call costs about as much as sorting them.
template <bool Fold>
[[gnu::always_inline]] inline void insertionSort(const GroupLines &lines, Record *records,
                                                 std::size_t count, std::size_t depth) {
  for (bool agreedBefore = false;; agreedBefore = true) {
    insertionSortByKey(records, count);
    std::size_t begin = 0;
    while (begin < count) {
      std::size_t end = begin + 1;
      while (end < count && records[end].key == records[begin].key) ++end;
      // Keys of ended parts that agree belong to equal lines, in document order already.
      if (end - begin == count && !endsWithin(records[begin].key)) break;
      if (end - begin > 1 && !endsWithin(records[begin].key)) {
        const std::size_t next = lines.agreedAfter(depth, lastKeyByte);
        loadKeys<Fold>(records + begin, end - begin, lines.text, lines.column, next);
        insertionSortOfRun<Fold>(lines, records + begin, end - begin, next);
      }
      begin = end;
    }
    if (begin == count) return;
    // The whole group agrees. Lines that agree twice in a row may share much more, which one pass
    // finds, as for a large group; once is common (a timestamp) and not worth that pass.
    depth = lines.agreedAfter(depth, lastKeyByte);
    if (agreedBefore)
      depth = sharedPrefix<Fold>(lines.linesOf(records), count, lines.column, depth);
    loadKeys<Fold>(records, count, lines.text, lines.column, depth);
  }
}

// A run of equal keys within such a group, sorted by the keys that follow: out of line, as a
// function cannot be inlined into itself.
template <bool Fold>
void insertionSortOfRun(const GroupLines &lines, Record *records, std::size_t count,
                        std::size_t depth) {
  insertionSort<Fold>(lines, records, count, depth);
}

} // namespace
} // namespace linekeys
