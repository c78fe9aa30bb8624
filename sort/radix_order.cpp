// The stable most-significant-byte-first radix sort behind orderLines.
#include "sort/radix_order.h"

#include "sort/lcp_merge_sort.h"
#include "sort/line_keys.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

using namespace linekeys;

// Below this a group is cheaper to finish by insertion than by another counting pass.
constexpr std::size_t insertionLimit = 32;
// After this many passes in a row that each leave nearly the whole group in one bucket (nested
// prefixes peel off a few lines a byte), merging costs less than more passes.
constexpr int poorPassLimit = 4;

// Sorts groups of records by their keys. A group lives in one of two parallel arrays ("home", where
// the result must end up, and scratch), and every counting pass moves it to the other one.
template <bool Fold>
class RadixSort {
public:
  RadixSort(const Line *lines, std::size_t column, std::uint32_t *lengths)
      : lines_(lines), column_(column), lengths_(lengths) {}

  void loadKeys(Record *records, std::size_t count, std::size_t depth) const {
    for (std::size_t i = 0; i < count; ++i)
      records[i].setWord(keyAt<Fold>(lines_[records[i].index], column_, depth));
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
      const Key first = from[0].word();
      Key differing = 0;
      std::uint32_t ends[256] = {};
      int shift = 56 - 8 * guess;
      for (std::size_t i = 0; i < count; ++i) {
        const Key key = from[i].word();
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
        for (std::size_t i = 0; i < count; ++i) ++ends[(from[i].word() >> shift) & 0xFF];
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
      for (std::size_t i = 0; i < count; ++i)
        to[ends[(from[i].word() >> shift) & 0xFF]++] = from[i];
      fromIsHome = !fromIsHome;
      // Bucket 0 holds ended parts, all equal. Every other bucket but the largest is at most half
      // the group, so recursing on them and looping on the largest keeps the stack to log2 levels.
      for (std::uint32_t bucket = low; bucket <= high; ++bucket) {
        const std::uint32_t begin = bucket == low ? 0 : ends[bucket - 1];
        const std::uint32_t size = ends[bucket] - begin;
        if (size == 0 || bucket == largest) continue;
        if (bucket == 0)
          settle(to, from, size, fromIsHome);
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
        if (mergeGroup(from, to, count, depth + static_cast<std::size_t>(byte) + 1, fromIsHome))
          return;
        loadKeys(from, count, depth);
      }
      guess = std::min(byte + 1, 7);
    }
  }

private:
  // Puts a finished group in the home array; returns where it is.
  static Record *settle(Record *from, Record *to, std::size_t count, bool fromIsHome) {
    if (fromIsHome) return from;
    std::copy(from, from + count, to);
    return to;
  }

  bool mergeGroup(Record *from, Record *to, std::size_t count, std::size_t depth,
                  bool fromIsHome) const {
    Record *home = fromIsHome ? from : to;
    Record *scratch = fromIsHome ? to : from;
    if (!fromIsHome) std::copy(from, from + count, home);
    if (LcpMergeSort<Fold>(lines_, column_, lengths_).sort(home, scratch, count, depth))
      return true;
    // The group is back in home, keys lost; the caller reloads them from home.
    return false;
  }

  // How many compared bytes the lines of a group share, known to share at least `depth`.
  std::size_t groupPrefix(const Record *records, std::size_t count, std::size_t depth) const {
    const Line first = lines_[records[0].index];
    std::size_t shared = comparedLength(first, column_, depth);
    for (std::size_t i = 1; i < count && shared > depth; ++i) {
      const Line line = lines_[records[i].index];
      const std::size_t length = std::min(shared, partLength(line, column_));
      shared =
          commonPrefix<Fold>(partStart(line, column_), partStart(first, column_), depth, length);
    }
    return shared;
  }

  bool before(Key key, std::uint32_t index, const Record &other, std::size_t depth) const {
    const Key otherKey = other.word();
    if (key != otherKey) return key < otherKey;
    if (endsWithin(key)) return false;
    return lessFrom<Fold>(lines_[index], lines_[other.index], column_, depth + 8);
  }

  void insertionSort(Record *records, std::size_t count, std::size_t depth) const {
    for (std::size_t i = 1; i < count; ++i) {
      const Record record = records[i];
      const Key key = record.word();
      std::size_t j = i;
      for (; j > 0 && before(key, record.index, records[j - 1], depth); --j)
        records[j] = records[j - 1];
      records[j] = record;
    }
  }

  const Line *lines_;
  std::size_t column_;
  std::uint32_t *lengths_;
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

template <bool Fold>
void sortRecords(const std::vector<Line> &lines, Record *records, Record *scratch,
                 std::uint32_t *lengths, std::size_t column) {
  const std::size_t shared = sharedPrefix<Fold>(lines, column);
  const RadixSort<Fold> sorter(lines.data(), column, lengths);
  const std::size_t count = lines.size();
  for (std::size_t i = 0; i < count; ++i) records[i].index = static_cast<std::uint32_t>(i);
  sorter.loadKeys(records, count, shared);
  sorter.sort(records, scratch, count, shared, true);
}

// The scratch holds the records and their copy, followed by a count for each line; then the
// order in place of the counts, and the gathered list in place of the records.
std::size_t frontBytes(std::size_t count) {
  return std::max(2 * sizeof(Record), sizeof(Line)) * count;
}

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
  return frontBytes(count) + sizeof(std::uint32_t) * count;
}

void orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  unsigned char *scratch) {
  const std::size_t count = lines.size();
  if (count < 2) return;
  auto *records = reinterpret_cast<Record *>(scratch);
  auto *counts = reinterpret_cast<std::uint32_t *>(scratch + frontBytes(count));
  if (foldCase)
    sortRecords<true>(lines, records, records + count, counts, column);
  else
    sortRecords<false>(lines, records, records + count, counts, column);

  std::uint32_t *order = counts;
  for (std::size_t i = 0; i < count; ++i) order[i] = records[i].index;
  auto *gathered = reinterpret_cast<Line *>(scratch);
  // The reads jump about the list; asking for them ahead keeps several in flight.
  constexpr std::size_t ahead = 32;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + ahead < count) __builtin_prefetch(&lines[order[i + ahead]]);
    new (gathered + i) Line(lines[order[i]]);
  }
  if (ascending)
    std::copy(gathered, gathered + count, lines.begin());
  else
    std::reverse_copy(gathered, gathered + count, lines.begin());
}
