// The groups of records the radix sort works on: stretches of two arrays that the counting passes
// move between, and what every phase needs to read a group's lines.
#pragma once

#include "module/sort/gathered_key.h"
#include "module/sort/line_keys.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

// Included by radix_order.cpp alone: the phases have internal linkage there, as the compiler then
// inlines and specialises them into the driver as freely as the parts of one file.
namespace linekeys {
namespace {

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

// The lines behind the records of one sort: their text, the compare column, and the shape of the
// first keys, which may leave out bytes that every line shares.
struct GroupLines {
  LineText text;
  std::size_t column;
  KeyShape firstKey;

  // The compared bytes that lines agree in once their keys, taken at `depth`, agree up to key byte
  // `keyByte`.
  std::size_t agreedAfter(std::size_t depth, int keyByte) const {
    if (depth == firstKey.depth) return firstKey.agreedAfter(keyByte);
    return depth + static_cast<std::size_t>(keyByte) + 1;
  }

  // The lines of the records from `records` on, by their index.
  auto linesOf(const Record *records) const {
    return [text = text, records](std::size_t i) { return text.line(records[i]); };
  }
};

// How many compared bytes the lines lineAt(0) to lineAt(count - 1) share, known to share at least
// `depth`, found in one pass: a common indentation, path or timestamp would otherwise take a pass
// over all keys for every eight bytes of it.
template <bool Fold, class LineAt>
[[gnu::noinline]] std::size_t sharedPrefix(LineAt lineAt, std::size_t count, std::size_t column,
                                           std::size_t depth) {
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

} // namespace
} // namespace linekeys
