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
  for (std::size_t i = 0; i < count; ++i)
    new (lines.data() + (ascending ? i : count - 1 - i)) Line(text.line(records[i]));
  return true;
}
