// The stable most-significant-byte-first radix sort behind orderLines.
#include "sort/radix_order.h"

#include "sort/code_paths.h"
#include "sort/lcp_merge_sort.h"
#include "sort/line_keys.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

using namespace linekeys;

using radixlimits::insertionLimit;
using radixlimits::pairLimit;
using radixlimits::poorPassLimit;
using radixlimits::wideLimit;
constexpr std::size_t pairCount = std::size_t{1} << 16;

// Sorts groups of records by their keys. A group lives in one of two parallel arrays ("home", where
// the result must end up, and scratch), and every counting pass moves it to the other one. Every
// group it recurses on is at most half of its parent, and it loops on the rest: the stack stays
// at log2 levels, whatever the lines.
template <bool Fold>
class RadixSort {
public:
  RadixSort(LineText text, std::size_t column) : text_(text), column_(column) {}

  void loadKeys(Record *records, std::size_t count, std::size_t depth) const {
    for (std::size_t i = 0; i < count; ++i)
      records[i].key = keyAt<Fold>(text_.line(records[i]), column_, depth);
  }

  // Sorts the group at `from`, whose lines agree in their first `depth` compared bytes and whose
  // keys hold the next eight; `to` is the same stretch of the other array.
  void sort(Record *from, Record *to, std::size_t count, std::size_t depth, bool fromIsHome,
            int guess = 0) const {
    int poorPasses = 0;
    for (;;) {
      if (count <= insertionLimit) {
        Record *home = settle(from, to, count, fromIsHome);
        insertionSort(home, count, depth);
        return;
      }
      // One pass finds the first byte on which the keys differ and counts the byte where that is
      // most likely: the one after the byte that split the group from its parent.
      const Key first = from[0].key;
      Key differing = 0;
      std::uint32_t ends[256] = {};
      int shift = 56 - 8 * guess;
      for (std::size_t i = 0; i < count; ++i) {
        const Key key = from[i].key;
        differing |= key ^ first;
        ++ends[(key >> shift) & 0xFF];
      }
      if (differing == 0) {
        // Equal keys of ended parts are equal lines, already in document order.
        if (endsWithin(first)) {
          settle(from, to, count, fromIsHome);
          return;
        }
        // One pass finds how far the whole group agrees, where reloading eight bytes at a time
        // would take a pass for every eight: duplicates and shared paths end here at once.
        depth = groupPrefix(from, count, depth + 8);
        loadKeys(from, count, depth);
        guess = 0;
        continue;
      }
      // Shared leading bytes, such as indentation or a timestamp, cost this one step.
      const int byte = std::countl_zero(differing) / 8;
      if (byte != guess) {
        shift = 56 - 8 * byte;
        std::fill(std::begin(ends), std::end(ends), 0);
        for (std::size_t i = 0; i < count; ++i) ++ends[(from[i].key >> shift) & 0xFF];
      }
      if (count <= pairLimit && byte < 7) {
        const Run run = sortPairs(from, to, count, depth, fromIsHome, byte, differing, ends);
        Record *const home = fromIsHome ? from : to;
        Record *const other = fromIsHome ? to : from;
        if (run.count <= insertionLimit) {
          insertionSort(home + run.begin, run.count, depth);
          return;
        }
        const std::size_t before = count;
        from = home + run.begin;
        to = other + run.begin;
        count = run.count;
        fromIsHome = true;
        poorPasses = count > before - before / 16 ? poorPasses + 1 : 0;
        if (poorPasses >= poorPassLimit) {
          mergeGroup(from, to, count, depth + static_cast<std::size_t>(byte) + 2, true);
          return;
        }
        guess = std::min(byte + 2, 7);
        continue;
      }
      // Every key agrees with the first outside the differing bits, so only the buckets those bits
      // span can be filled: letters need 64 buckets, not 256, small groups feel that.
      const auto spread = static_cast<std::uint32_t>(differing >> shift) & 0xFF;
      const std::uint32_t low = static_cast<std::uint32_t>(first >> shift) & 0xFF & ~spread;
      const std::uint32_t high = low | spread;
      std::uint32_t largest = low;
      std::uint32_t largestSize = 0;
      std::uint32_t start = 0;
      for (std::uint32_t bucket = low; bucket <= high; ++bucket) {
        const std::uint32_t size = ends[bucket];
        if (size > largestSize) {
          largest = bucket;
          largestSize = size;
        }
        ends[bucket] = start;
        start += size;
      }
      // `ends` holds bucket starts now, and after the scatter each bucket's end.
      for (std::size_t i = 0; i < count; ++i) to[ends[(from[i].key >> shift) & 0xFF]++] = from[i];
      fromIsHome = !fromIsHome;
      // Bucket 0 holds ended parts, all equal. Every other bucket but the largest is at most half
      // the group, so recursing on them and looping on the largest keeps the stack to log2 levels.
      for (std::uint32_t bucket = low; bucket <= high; ++bucket) {
        const std::uint32_t begin = bucket == low ? 0 : ends[bucket - 1];
        const std::uint32_t size = ends[bucket] - begin;
        if (size == 0 || bucket == largest) continue;
        if (bucket == 0 || size == 1)
          settle(to + begin, from + begin, size, fromIsHome);
        else if (size <= insertionLimit)
          insertionSort(settle(to + begin, from + begin, size, fromIsHome), size, depth);
        else
          sort(to + begin, from + begin, size, depth, fromIsHome, std::min(byte + 1, 7));
      }
      const std::uint32_t begin = largest == low ? 0 : ends[largest - 1];
      const std::size_t before = count;
      count = ends[largest] - begin;
      Record *const next = to + begin;
      to = from + begin;
      from = next;
      if (largest == 0) {
        settle(from, to, count, fromIsHome);
        return;
      }
      // Nested prefixes peel only a few lines off a group each pass; merging does better there.
      poorPasses = count > before - before / 16 ? poorPasses + 1 : 0;
      if (poorPasses >= poorPassLimit) {
        mergeGroup(from, to, count, depth + static_cast<std::size_t>(byte) + 1, fromIsHome);
        return;
      }
      guess = std::min(byte + 1, 7);
    }
  }

  // Sorts a large group on its first two key bytes at once, in one pass where bytes would take
  // two; `counts` holds how many keys begin with each pair of bytes, and is overwritten.
  void sortWide(Record *from, Record *to, std::size_t count, std::size_t depth,
                std::uint32_t *counts) const {
    std::uint32_t start = 0;
    for (std::size_t pair = 0; pair < pairCount; ++pair) {
      const std::uint32_t size = counts[pair];
      counts[pair] = start;
      start += size;
    }
    for (std::size_t i = 0; i < count; ++i) to[counts[from[i].key >> 48]++] = from[i];
    std::uint32_t begin = 0;
    for (std::size_t pair = 0; pair < pairCount; ++pair) {
      const std::uint32_t size = counts[pair] - begin;
      // A zero byte in the pair means parts that ended there: equal lines, in document order.
      if (size != 0 && ((pair & 0xFF) == 0 || pair < 0x100))
        settle(to + begin, from + begin, size, false);
      else if (size != 0)
        sort(to + begin, from + begin, size, depth, false, 2);
      begin = counts[pair];
    }
  }

private:
  // Turns counts of the byte values that `differing` lets vary into bucket starts.
  static void startsFrom(std::uint32_t *counts, Key first, Key differing, int shift) {
    const auto spread = static_cast<std::uint32_t>(differing >> shift) & 0xFF;
    const std::uint32_t low = static_cast<std::uint32_t>(first >> shift) & 0xFF & ~spread;
    std::uint32_t start = 0;
    for (std::uint32_t bucket = low; bucket <= (low | spread); ++bucket) {
      const std::uint32_t size = counts[bucket];
      counts[bucket] = start;
      start += size;
    }
  }

  // Where a run of records that still needs sorting lies in the home array.
  struct Run {
    std::size_t begin;
    std::size_t count;
  };

  // A group small enough to stay in the cache is sorted on two bytes, `byte` and the next, by
  // two stable counting passes, the second byte first: no branch depends on the keys, where
  // insertion sorts of the many small buckets that one byte leaves mispredict at every line.
  // `counts` holds the counts of `byte`. The group ends in the home array, sorted but for the
  // largest run of lines that still agree, which is returned for the caller to loop on, as it
  // does with the largest bucket.
  Run sortPairs(Record *from, Record *to, std::size_t count, std::size_t depth, bool fromIsHome,
                int byte, Key differing, std::uint32_t *counts) const {
    const Key first = from[0].key;
    const int shift = 56 - 8 * byte;
    std::uint32_t nextCounts[256] = {};
    for (std::size_t i = 0; i < count; ++i) ++nextCounts[(from[i].key >> (shift - 8)) & 0xFF];
    startsFrom(nextCounts, first, differing, shift - 8);
    for (std::size_t i = 0; i < count; ++i)
      to[nextCounts[(from[i].key >> (shift - 8)) & 0xFF]++] = from[i];
    startsFrom(counts, first, differing, shift);
    for (std::size_t i = 0; i < count; ++i) from[counts[(to[i].key >> shift) & 0xFF]++] = to[i];
    Record *home = settle(from, to, count, fromIsHome);
    Record *other = fromIsHome ? to : from;
    // Runs of keys that agree on both bytes, unless those parts ended within them.
    const int next = std::min(byte + 2, 7);
    const int agreeing = 56 - 8 * (byte + 1);
    Run largest{0, 0};
    for (std::size_t begin = 0; begin < count;) {
      const Key run = home[begin].key >> agreeing;
      std::size_t end = begin + 1;
      while (end < count && (home[end].key >> agreeing) == run) ++end;
      Run current{begin, end - begin};
      begin = end;
      if (current.count < 2 || (run & 0xFF) == 0) continue;
      // Every run but the largest is at most half the group: the stack stays at log2 levels.
      if (current.count > largest.count) std::swap(current, largest);
      if (current.count <= insertionLimit)
        insertionSort(home + current.begin, current.count, depth);
      else
        sort(home + current.begin, other + current.begin, current.count, depth, true, next);
    }
    return largest;
  }

  // Puts a finished group in the home array; returns where it is.
  static Record *settle(Record *from, Record *to, std::size_t count, bool fromIsHome) {
    if (fromIsHome) return from;
    std::copy(from, from + count, to);
    return to;
  }

  void mergeGroup(Record *from, Record *to, std::size_t count, std::size_t depth,
                  bool fromIsHome) const {
    Record *home = fromIsHome ? from : to;
    Record *scratch = fromIsHome ? to : from;
    if (!fromIsHome) std::copy(from, from + count, home);
    LcpMergeSort<Fold>(text_, column_).sort(home, scratch, count, depth);
  }

  // How many compared bytes the lines of a group share, known to share at least `depth`.
  std::size_t groupPrefix(const Record *records, std::size_t count, std::size_t depth) const {
    const Line first = text_.line(records[0]);
    std::size_t shared = comparedLength(first, column_, depth);
    for (std::size_t i = 1; i < count && shared > depth; ++i) {
      const Line line = text_.line(records[i]);
      const std::size_t length = std::min(shared, partLength(line, column_));
      shared =
          commonPrefix<Fold>(partStart(line, column_), partStart(first, column_), depth, length);
    }
    return shared;
  }

  bool before(const Record &record, const Record &other, std::size_t depth) const {
    if (record.key != other.key) return record.key < other.key;
    if (endsWithin(record.key)) return false;
    return lessFrom<Fold>(text_.line(record), text_.line(other), column_, depth + 8);
  }

  void insertionSort(Record *records, std::size_t count, std::size_t depth) const {
    for (std::size_t i = 1; i < count; ++i) {
      const Record record = records[i];
      std::size_t j = i;
      for (; j > 0 && before(record, records[j - 1], depth); --j) records[j] = records[j - 1];
      records[j] = record;
    }
  }

  LineText text_;
  std::size_t column_;
};

// How many compared bytes all lines share, found in one pass: a common indentation, path or
// timestamp would otherwise take a pass over all keys for every eight bytes of it.
template <bool Fold>
std::size_t sharedPrefix(const std::vector<Line> &lines, std::size_t column) {
  const unsigned char *first = partStart(lines[0], column);
  std::size_t shared = comparedLength(lines[0], column, 0);
  for (std::size_t i = 1; i < lines.size() && shared > 0; ++i) {
    const std::size_t length = std::min(shared, partLength(lines[i], column));
    shared = commonPrefix<Fold>(partStart(lines[i], column), first, 0, length);
  }
  return shared;
}

// The records of the lines, keyed `depth` compared bytes in, with offsets from the lowest line
// start. False, with nothing set, when the lines lie too far apart for 32-bit offsets.
template <bool Fold>
bool makeRecords(const std::vector<Line> &lines, std::size_t column, std::size_t depth,
                 Record *records, LineText &text, std::uint32_t *counts) {
  // Addresses as numbers: the lines need not lie in one array.
  const auto address = [](const char *bytes) { return reinterpret_cast<std::uintptr_t>(bytes); };
  const std::uintptr_t first = address(lines[0].data());
  std::uintptr_t lowest = first;
  std::uintptr_t highest = first + lines[0].size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line line = lines[i];
    const std::uintptr_t start = address(line.data());
    lowest = std::min(lowest, start);
    highest = std::max(highest, start + line.size());
    // Offsets from the first line for now, modulo 2^32: shifted below once the lowest is known.
    records[i].offset = static_cast<std::uint32_t>(start - first);
    records[i].length = static_cast<std::uint32_t>(line.size());
    const Key key = keyAt<Fold>(line, column, depth);
    records[i].key = key;
    if (counts) ++counts[key >> 48];
  }
  if (highest - lowest > UINT32_MAX) return false;
  const auto shift = static_cast<std::uint32_t>(first - lowest);
  if (shift != 0)
    for (std::size_t i = 0; i < lines.size(); ++i) records[i].offset += shift;
  text.origin = lowest;
  return true;
}

template <bool Fold>
bool sortRecords(const std::vector<Line> &lines, Record *records, Record *scratch,
                 std::size_t column, LineText &text, std::uint32_t *counts) {
  const std::size_t shared = sharedPrefix<Fold>(lines, column);
  if (counts) std::fill(counts, counts + pairCount, 0);
  if (!makeRecords<Fold>(lines, column, shared, records, text, counts)) return false;
  const RadixSort<Fold> sorter(text, column);
  if (counts)
    sorter.sortWide(records, scratch, lines.size(), shared, counts);
  else
    sorter.sort(records, scratch, lines.size(), shared, true);
  return true;
}

// The list's own storage can hold the other half of the records only where a view is as large.
static_assert(!recordsInTheLineList || sizeof(Line) >= sizeof(Record));

template <bool Fold>
bool inOrder(const std::vector<Line> &lines, std::size_t column) {
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lessFrom<Fold>(lines[i], lines[i - 1], column, 0)) return false;
  return true;
}

} // namespace

bool inOrderAlready(const std::vector<Line> &lines, std::size_t column, bool foldCase) {
  return foldCase ? inOrder<true>(lines, column) : inOrder<false>(lines, column);
}

std::size_t radixOrderBytes(std::size_t count) {
  const std::size_t records = (recordsInTheLineList ? 1 : 2) * sizeof(Record) * count;
  return records + (count >= wideLimit ? pairCount * sizeof(std::uint32_t) : 0);
}

bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  unsigned char *scratch) {
  const std::size_t count = lines.size();
  if (count < 2) return true;
  auto *records = reinterpret_cast<Record *>(scratch);
  // Both kinds are plain bytes to copy; no view of the list is read again once its record is
  // made, and each is written back from the records at the end.
  Record *other = recordsInTheLineList ? reinterpret_cast<Record *>(lines.data()) : records + count;
  auto *counts = count >= wideLimit
                     ? reinterpret_cast<std::uint32_t *>(scratch + radixOrderBytes(count) -
                                                         pairCount * sizeof(std::uint32_t))
                     : nullptr;
  LineText text{};
  const bool sorted = foldCase ? sortRecords<true>(lines, records, other, column, text, counts)
                               : sortRecords<false>(lines, records, other, column, text, counts);
  if (!sorted) return false;
  // The sort leaves its result in `records`, so the list can be written over in any order.
  for (std::size_t i = 0; i < count; ++i)
    lines[ascending ? i : count - 1 - i] = text.line(records[i]);
  return true;
}
