// The stable most-significant-byte-first radix sort behind orderLines.
#include "module/sort/radix_order.h"

#include "module/sort/checked_size.h"
#include "module/sort/code_paths.h"
#include "module/sort/gathered_key.h"
#include "module/sort/lcp_merge_sort.h"
#include "module/sort/line_keys.h"
#include "module/sort/record_keys.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace {

using namespace linekeys;

using radixlimits::insertionLimit;
using radixlimits::pairLimit;
using radixlimits::poorPassLimit;
using radixlimits::wideLimit;

// A stretch of records sorted as one. It lies at `from`; `to` is the same stretch of the other
// array, and every counting pass moves it from one array to the other. "Home" is the array where
// the sorted result must end up.
struct Group {
  Record *from;
  Record *to;
  std::size_t count;
  bool fromIsHome;

  Record *home() const { return fromIsHome ? from : to; }
  Record *away() const { return fromIsHome ? to : from; }
  // Records [begin, begin + size) of the group, where they lie now.
  Group part(std::size_t begin, std::size_t size) const {
    assert(begin <= count && size <= count - begin && "a part lies within its group");
    return {from + begin, to + begin, size, fromIsHome};
  }
  // The group once a pass has moved its records to the other array.
  Group moved() const { return {to, from, count, !fromIsHome}; }
  // Puts the records home, where they stay in the order they have; answers where that is.
  Record *settle() const {
    if (!fromIsHome) std::copy(from, from + count, to);
    return home();
  }
};

// What one pass over a group's keys finds: the bits in which any key differs from the first, the
// first byte that differs, and how many keys hold each value of that byte.
struct Survey {
  Key first;
  Key differing;
  int byte;
  std::uint32_t counts[256];
};

// A key byte's shift and its value. A byte past the key would shift by a negative count, which
// C++ leaves undefined and which x86 takes modulo 64, counting some other byte without a word.
constexpr int shiftOf(int byte) {
  assert(byte >= 0 && byte <= lastKeyByte && "a key byte lies within the key");
  return 8 * (lastKeyByte - byte);
}
inline std::uint32_t byteAt(Key key, int shift) {
  return static_cast<std::uint32_t>(key >> shift) & 0xFF;
}

// Passes in a row that left nearly the whole group in one part, as nested prefixes (a, aa, aaa,
// ...) do when they peel off a few lines a byte; past poorPassLimit of them, merging costs less.
class PoorPasses {
public:
  bool tooMany(std::size_t before, std::size_t after) {
    inARow_ = after > before - before / 16 ? inARow_ + 1 : 0;
    return inARow_ >= poorPassLimit;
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

// How many compared bytes the lines lineAt(0) to lineAt(count - 1) share, known to share at least
// `depth`, found in one pass: a common indentation, path or timestamp would otherwise take a pass
// over all keys for every eight bytes of it.
template <bool Fold, class LineAt>
std::size_t sharedPrefix(LineAt lineAt, std::size_t count, std::size_t column, std::size_t depth) {
  const Line first = lineAt(0);
  const unsigned char *firstPart = partStart(first, column);
  std::size_t shared = comparedLength(first, column, depth);
  for (std::size_t i = 1; i < count && shared > depth; ++i) {
    const Line line = lineAt(i);
    const std::size_t length = std::min(shared, partLength(line, column));
    shared = commonPrefix<Fold>(partStart(line, column), firstPart, depth, length);
  }
  return shared;
}

// Sorts groups of records by their keys. Every group it recurses on is at most half of its parent,
// and it loops on the rest: the stack stays at log2 levels, whatever the lines.
template <bool Fold>
class RadixSort {
public:
  RadixSort(LineText text, std::size_t column, const KeyShape &firstKey)
      : text_(text), column_(column), firstKey_(firstKey) {}

  // Sorts a group whose lines agree in their first `depth` compared bytes and whose keys hold the
  // next eight.
  void sort(Group group, std::size_t depth, int likelyByte = 0) const {
    PoorPasses poorPasses;
    for (;;) {
      if (group.count <= insertionLimit) {
        insertionSort(group.settle(), group.count, depth);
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
        depth = sharedPrefix<Fold>(linesOf(group.from), group.count, column_,
                                   agreedAfter(depth, lastKeyByte));
        loadKeys<Fold>(group.from, group.count, text_, column_, depth);
        likelyByte = 0;
        continue;
      }
      const Rest rest = group.count <= pairLimit && survey.byte < lastKeyByte
                            ? sortByPair(group, depth, survey)
                            : sortByByte(group, depth, survey);
      if (rest.group.count == 0) return;
      if (poorPasses.tooMany(group.count, rest.group.count))
        return mergeGroup(rest.group, agreedAfter(depth, static_cast<int>(rest.decided) - 1));
      group = rest.group;
      likelyByte = rest.likelyByte;
    }
  }

  // Sorts a large group on its first two key bytes at once, in one pass where bytes would take
  // two; `counts` holds how many keys begin with each pair of bytes, and is overwritten.
  void sortWide(Group group, std::size_t depth, std::uint32_t *counts) const {
    std::uint32_t start = 0;
    for (std::size_t pair = 0; pair < pairCount; ++pair)
      start += std::exchange(counts[pair], start);
    for (std::size_t i = 0; i < group.count; ++i)
      group.to[counts[firstPair(group.from[i].key)]++] = group.from[i];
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
  // One pass counts the byte most likely to differ (the one after the byte that split the group
  // from its parent) and finds which keys differ at all; a second pass counts the byte that
  // differs first when that guess was wrong, as shared leading bytes such as indentation make it.
  void surveyKeys(const Group &group, int likelyByte, Survey &survey) const {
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
  static std::uint32_t startsFrom(std::uint32_t *counts, Key first, Key differing, int shift) {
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

  // One counting pass on `survey.byte`. Every bucket but the largest is sorted here; the largest
  // is left for the caller to loop on, so that the stack stays at log2 levels.
  Rest sortByByte(const Group &group, std::size_t depth, Survey &survey) const {
    const int shift = shiftOf(survey.byte);
    const std::uint32_t low = byteAt(survey.first, shift) & ~byteAt(survey.differing, shift);
    const std::uint32_t high = low | byteAt(survey.differing, shift);
    const std::uint32_t largest = startsFrom(survey.counts, survey.first, survey.differing, shift);
    // The counts turn from bucket starts into bucket ends.
    for (std::size_t i = 0; i < group.count; ++i)
      group.to[survey.counts[byteAt(group.from[i].key, shift)]++] = group.from[i];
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
    else if (bucket.count <= insertionLimit)
      insertionSort(bucket.settle(), bucket.count, depth);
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
    for (std::size_t i = 0; i < group.count; ++i)
      group.to[secondCounts[byteAt(group.from[i].key, shift - 8)]++] = group.from[i];
    startsFrom(survey.counts, survey.first, survey.differing, shift);
    for (std::size_t i = 0; i < group.count; ++i)
      group.from[survey.counts[byteAt(group.to[i].key, shift)]++] = group.to[i];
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
    LcpMergeSort<Fold>(text_, column_).sort(group.settle(), group.away(), group.count, depth);
  }

  // The lines of the records from `records` on, by their index.
  auto linesOf(const Record *records) const {
    return [text = text_, records](std::size_t i) { return text.line(records[i]); };
  }

  static void insertionSortByKey(Record *records, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
      const Record record = records[i];
      std::size_t j = i;
      for (; j > 0 && record.key < records[j - 1].key; --j) records[j] = records[j - 1];
      records[j] = record;
    }
  }

  // Sorts a small group by its keys, then every run of equal keys by the next eight bytes, loaded
  // once a line. Comparing the lines themselves would read two texts far apart in memory at every
  // step; groups whose keys all agree, as lines that share a timestamp do, cost one read a line.
  void insertionSort(Record *records, std::size_t count, std::size_t depth) const {
    for (bool agreedBefore = false;; agreedBefore = true) {
      insertionSortByKey(records, count);
      std::size_t begin = 0;
      while (begin < count) {
        std::size_t end = begin + 1;
        while (end < count && records[end].key == records[begin].key) ++end;
        // Keys of ended parts that agree belong to equal lines, in document order already.
        if (end - begin == count && !endsWithin(records[begin].key)) break;
        if (end - begin > 1 && !endsWithin(records[begin].key)) {
          const std::size_t next = agreedAfter(depth, lastKeyByte);
          loadKeys<Fold>(records + begin, end - begin, text_, column_, next);
          insertionSort(records + begin, end - begin, next);
        }
        begin = end;
      }
      if (begin == count) return;
      // The whole group agrees. Lines that agree twice in a row may share much more, which one
      // pass finds, as for a large group; once is common (a timestamp) and not worth that pass.
      depth = agreedAfter(depth, lastKeyByte);
      if (agreedBefore) depth = sharedPrefix<Fold>(linesOf(records), count, column_, depth);
      loadKeys<Fold>(records, count, text_, column_, depth);
    }
  }

  // The compared bytes that lines agree in once their keys, taken at `depth`, agree up to key byte
  // `keyByte`: the first key of a list may leave out bytes that every line shares.
  std::size_t agreedAfter(std::size_t depth, int keyByte) const {
    if (depth == firstKey_.depth) return firstKey_.agreedAfter(keyByte);
    return depth + static_cast<std::size_t>(keyByte) + 1;
  }

  LineText text_;
  std::size_t column_;
  KeyShape firstKey_;
};

// The second array of records, where the passes move them to and back. On 64-bit systems a line's
// view is as large as a record and as aligned, so the line list's own storage holds it once no view
// is read from the list again. Records written over live views would be one type accessed through
// another, which the optimizer may assume never happens; so the views end and the records begin
// there by placement new, which writes nothing, as neither type runs code to end or to begin, and
// orderByRadix begins each view again at its own place before the list is read. What no code
// closes: the list reaches those views through its own pointer, which C++ re-binds to new objects
// only where no other object lay between, and a std::vector cannot launder it.
Record *secondArray(std::vector<Line> &lines, Record *records) {
  static_assert(!recordsInTheLineList ||
                (sizeof(Line) >= sizeof(Record) && alignof(Line) >= alignof(Record)));
  static_assert(std::is_trivially_destructible_v<Line> &&
                std::is_trivially_destructible_v<Record> &&
                std::is_trivially_default_constructible_v<Record>);
  void *storage = recordsInTheLineList ? static_cast<void *>(lines.data()) : records + lines.size();
  return new (storage) Record[lines.size()];
}

// Sorts the records of `lines` into `records`, which has room for the second array after it where
// the list cannot hold that.
template <bool Fold>
bool sortRecords(std::vector<Line> &lines, Record *records, std::size_t column, LineText &text,
                 std::uint32_t *counts) {
  const auto lineAt = [&lines](std::size_t i) { return lines[i]; };
  const std::size_t shared = sharedPrefix<Fold>(lineAt, lines.size(), column, 0);
  KeyShape firstKey = shapeFromSample<Fold>(lines, column, shared);
  if (!makeRecords<Fold>(lines, column, firstKey, records, text, counts)) return false;
  const RadixSort<Fold> sorter(text, column, firstKey);
  const Group all{records, secondArray(lines, records), lines.size(), true};
  if (counts)
    sorter.sortWide(all, shared, counts);
  else
    sorter.sort(all, shared);
  return true;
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

template <class Size>
std::optional<Size> radixOrderBytes(Size count) {
  constexpr Size recordBytes = (recordsInTheLineList ? 1 : 2) * sizeof(Record);
  const std::optional<Size> records = sizeProduct<Size>(recordBytes, count);
  if (!records || count < wideLimit) return records;
  return sizeSum<Size>(*records, static_cast<Size>(pairCount * sizeof(std::uint32_t)));
}
template std::optional<std::uint32_t> radixOrderBytes(std::uint32_t);
template std::optional<std::uint64_t> radixOrderBytes(std::uint64_t);

bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  std::span<unsigned char> scratch) {
  const std::size_t count = lines.size();
  if (count < 2) return true;
  assert(count <= UINT32_MAX && "bucket bounds and record offsets are 32-bit");
  const std::optional<std::size_t> bytes = radixOrderBytes(count);
  assert(bytes && scratch.size() >= *bytes && "the records and counts fit the scratch");
  // The scratch bytes provide the storage for the records and the counts at their end.
  Record *records = new (scratch.data()) Record[count];
  std::uint32_t *counts = count >= wideLimit
                              ? new (scratch.data() + *bytes - pairCount * sizeof(std::uint32_t))
                                    std::uint32_t[pairCount]
                              : nullptr;
  LineText text{};
  const bool sorted = foldCase ? sortRecords<true>(lines, records, column, text, counts)
                               : sortRecords<false>(lines, records, column, text, counts);
  if (!sorted) return false;
  // The sort leaves its result in `records`, so the list can be written over in any order, and
  // the views begin anew where the second array of records may have lain.
  for (std::size_t i = 0; i < count; ++i)
    new (lines.data() + (ascending ? i : count - 1 - i)) Line(text.line(records[i]));
  return true;
}
