// The records the ordering sorts, made from the lines, and their keys: the first ones made as the
// sampled shape of the list says, the later ones loaded again at the depth a group has reached.
#pragma once

#include "module/sort/gathered_key.h"
#include "module/sort/line_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace linekeys {

// Keys the records anew at `depth` in the plain way. With `CountPairs`, sets `counts` to how many
// of the keys begin with each pair of bytes; without, the passes that load keys for a group pay
// no test a line.
template <bool Fold, bool CountPairs = false>
void loadKeys(Record *records, std::size_t count, LineText text, std::size_t column,
              std::size_t depth, std::uint32_t *counts = nullptr) {
  if constexpr (CountPairs) std::fill(counts, counts + pairCount, 0);
  for (std::size_t i = 0; i < count; ++i) {
    records[i].key = keyAt<Fold>(text.line(records[i]), column, depth);
    if constexpr (CountPairs) ++counts[firstPair(records[i].key)];
  }
}

// The records of the lines, with their first keys as `shape` says, and offsets from the lowest
// line start, which `text` then holds; `counts`, unless null, is set to how many keys begin with
// each pair of bytes. False, with `shape` and `text` as they were, when the lines lie too far
// apart for 32-bit offsets. When a line does not fit the shape, the keys are made plainly at its
// depth and `shape` says so.
template <bool Fold>
bool makeRecords(const std::vector<Line> &lines, std::size_t column, KeyShape &shape,
                 Record *records, LineText &text, std::uint32_t *counts);
extern template bool makeRecords<false>(const std::vector<Line> &, std::size_t, KeyShape &,
                                        Record *, LineText &, std::uint32_t *);
extern template bool makeRecords<true>(const std::vector<Line> &, std::size_t, KeyShape &, Record *,
                                       LineText &, std::uint32_t *);

} // namespace linekeys
