// Making the ordering's records from the lines.
#include "module/sort/record_keys.h"

#include <algorithm>
#include <cstdint>

namespace linekeys {

template <bool Fold>
bool makeRecords(const std::vector<Line> &lines, std::size_t column, KeyShape &shape,
                 Record *records, LineText &text, std::uint32_t *counts) {
  if (counts) std::fill(counts, counts + pairCount, 0);
  // Addresses as numbers: the lines need not lie in one array.
  const auto address = [](const char *bytes) { return reinterpret_cast<std::uintptr_t>(bytes); };
  // Reads lines[0] before any test, so the list must hold at least one line; every offset is first
  // taken from its address.
  const std::uintptr_t first = address(lines[0].data());
  std::uintptr_t lowest = first;
  std::uintptr_t highest = first + lines[0].size();
  bool fits = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line line = lines[i];
    const std::uintptr_t start = address(line.data());
    lowest = std::min(lowest, start);
    highest = std::max(highest, start + line.size());
    // Offsets from the first line for now, modulo 2^32: shifted below once the lowest is known.
    records[i].offset = static_cast<std::uint32_t>(start - first);
    records[i].length = static_cast<std::uint32_t>(line.size());
    Key key = 0;
    // Once a line has failed the gathered shape, the short-circuit skips gatheredKey for the rest
    // and leaves their keys 0; all of them are rekeyed below.
    if (!shape.leavesOut())
      key = keyAt<Fold>(line, column, shape.depth);
    else
      fits = fits && gatheredKey<Fold>(line, column, shape, key);
    records[i].key = key;
    if (counts) ++counts[firstPair(key)];
  }
  // Checked only after the loop, so a failure leaves records written but shape and text untouched.
  if (highest - lowest > UINT32_MAX) return false;
  // With the first line at 1000 and another at 900, that one's offset is 2^32 - 100; the shift of
  // 100 wraps it to 0 and makes the first line's 100.
  const auto shift = static_cast<std::uint32_t>(first - lowest);
  if (shift != 0)
    for (std::size_t i = 0; i < lines.size(); ++i) records[i].offset += shift;
  text.origin = lowest;
  if (fits) return true;
  // Must follow the origin, since loadKeys finds lines through text; with counts it zeroes them
  // again, dropping the discarded keys' tallies.
  shape = KeyShape::plainAt(shape.depth);
  if (counts)
    loadKeys<Fold, true>(records, lines.size(), text, column, shape.depth, counts);
  else
    loadKeys<Fold>(records, lines.size(), text, column, shape.depth);
  return true;
}

template bool makeRecords<false>(const std::vector<Line> &, std::size_t, KeyShape &, Record *,
                                 LineText &, std::uint32_t *);
template bool makeRecords<true>(const std::vector<Line> &, std::size_t, KeyShape &, Record *,
                                LineText &, std::uint32_t *);

} // namespace linekeys
