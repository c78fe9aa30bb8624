// The stable most-significant-byte-first radix sort behind orderLines: where its two arrays of
// records lie, and the records made, sorted and turned back into lines. The phases of the sort are
// in radix_sort.h and the headers it includes.
#include "module/sort/radix_order.h"

#include "module/sort/code_paths.h"
#include "module/sort/gathered_key.h"
#include "module/sort/line_keys.h"
#include "module/sort/radix_groups.h"
#include "module/sort/radix_limits.h"
#include "module/sort/radix_sort.h"
#include "module/sort/record_keys.h"

#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>

namespace {

using namespace linekeys;

// Makes the compiler take every byte of memory as read and written at this point, so that no
// access moves across it: none of a view before it meets a record's after it at the same place, as
// an access of an unrelated type could. It emits no instruction. (GCC and Clang, which build the
// module, both honour such a fence.)
inline void accessesStayOnTheirSide(const void *storage) {
  asm volatile("" : : "r"(storage) : "memory");
}

// The second array of records, where the passes move them to and back. On 64-bit systems a line's
// view is as large as a record and as aligned, so the line list's own storage holds it once no view
// is read from the list again: the views end and the records begin there by placement new, which
// writes nothing, as neither type runs code to end or to begin, and orderByRadix begins each view
// again at its own place before the list is read.
//
// What C++ promises of that: the new views are objects of the list's type at exactly the list's
// addresses. What it does not: that the list's pointer, made for the first views, reaches them, as
// it re-binds to a new object only where no other object lay between, and a std::vector cannot
// launder its pointer. What is left to go wrong is the optimizer's reordering: a read of a view
// moved after the record written over it, or the write of a record moved after the view written
// back over it, as accesses of unrelated types may be. The fence here and the one in orderByRadix
// keep every such access on its side, so the bytes each access meets are the ones the order of
// the code says.
Record *secondArray(std::vector<Line> &lines, Record *records) {
  static_assert(!recordsInTheLineList ||
                (sizeof(Line) >= sizeof(Record) && alignof(Line) >= alignof(Record)));
  static_assert(std::is_trivially_destructible_v<Line> &&
                std::is_trivially_destructible_v<Record> &&
                std::is_trivially_default_constructible_v<Record>);
  void *storage = recordsInTheLineList ? static_cast<void *>(lines.data()) : records + lines.size();
  accessesStayOnTheirSide(storage);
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
  const RadixSort<Fold> sorter(GroupLines{text, column, firstKey});
  const Group all{records, secondArray(lines, records), lines.size(), true};
  if (counts)
    sorter.sortWide(all, shared, counts);
  else
    sorter.sort(all, shared);
  return true;
}

} // namespace

bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  std::span<unsigned char> scratch) {
  const std::size_t count = lines.size();
  if (count < 2) return true;
  assert(count <= UINT32_MAX && "bucket bounds and record offsets are 32-bit");
  const std::optional<std::size_t> bytes = radixOrderBytes(count);
  assert(bytes && scratch.size() >= *bytes && "the records and counts fit the scratch");
  // The scratch bytes provide the storage for the records and the counts at their end.
  Record *records = new (scratch.data()) Record[count];
  std::uint32_t *counts = count >= radixlimits::wideLimit
                              ? new (scratch.data() + *bytes - pairCount * sizeof(std::uint32_t))
                                    std::uint32_t[pairCount]
                              : nullptr;
  LineText text{};
  const bool sorted = foldCase ? sortRecords<true>(lines, records, column, text, counts)
                               : sortRecords<false>(lines, records, column, text, counts);
  if (!sorted) return false;
  // The sort leaves its result in `records`, so the list can be written over in any order, and
  // the views begin anew where the second array of records may have lain.
  accessesStayOnTheirSide(lines.data());
  for (std::size_t i = 0; i < count; ++i)
    new (lines.data() + (ascending ? i : count - 1 - i)) Line(text.line(records[i]));
  return true;
}
