// The ordering's fallback for a group of lines that share a long prefix (nested prefixes such as
// a, aa, aaa, ... are the radix sort's worst case): a stable bottom-up merge sort that carries, for
// every record, the length of its common prefix with the record before it, so that a merge decides
// most steps from those lengths alone and never compares a byte of a known common prefix again.
#pragma once

#include "module/sort/line_keys.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace linekeys {

// While it runs, a record's working data holds its common prefix with the record before it (low
// half) and with the group's longest line, the pivot (high half). Two lines that share different
// amounts of the pivot part where the shorter share ends: nested prefixes never need their bytes.
template <bool Fold>
class LcpMergeSort {
public:
  LcpMergeSort(LineText text, std::size_t column) : text_(text), column_(column) {}

  // Sorts `home`, `count` records whose lines agree in their first `depth` compared bytes and
  // have at least that many; `scratch` is as long and its contents are lost, and so are the keys.
  void sort(Record *home, Record *scratch, std::size_t count, std::size_t depth) const {
    const bool counted = measure(home, count, depth);
    const auto shared = static_cast<std::uint32_t>(depth);
    Record *from = home;
    Record *to = scratch;
    for (std::size_t width = 1; width < count; width *= 2) {
      for (std::size_t start = 0; start < count; start += 2 * width) {
        const std::size_t first = std::min(width, count - start);
        const std::size_t second = std::min(width, count - start - first);
        if (counted)
          merge(from + start, first, from + start + first, second, to + start, shared);
        else
          mergeByComparing(from + start, first, from + start + first, second, to + start, depth);
      }
      std::swap(from, to);
    }
    if (from != home) std::copy(from, from + count, home);
  }

private:
  // Each line's common prefix with the pivot. False when a zero byte cuts a compared part short:
  // the counts take a part to run to its line's end, so such a group is merged by comparing.
  bool measure(Record *records, std::size_t count, std::size_t depth) const {
    std::size_t pivot = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t compared = comparedLength(line(records[i]), column_, depth);
      if (compared != lengthOf(records[i])) return false;
      if (compared > lengthOf(records[pivot])) pivot = i;
    }
    const Record longest = records[pivot];
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t length = std::min(lengthOf(records[i]), lengthOf(longest));
      const auto common = commonPrefix<Fold>(part(records[i]), part(longest), depth, length);
      records[i].setHalves(static_cast<std::uint32_t>(depth), static_cast<std::uint32_t>(common));
    }
    return true;
  }

  // Merges two sorted runs, the first one's records first among equals. `ha` and `hb` are the
  // common prefixes of the two heads with the record last written: the head sharing more of it is
  // the smaller one, and only equal counts need a look at the lines.
  void merge(const Record *a, std::size_t na, const Record *b, std::size_t nb, Record *out,
             std::uint32_t shared) const {
    std::uint32_t ha = shared;
    std::uint32_t hb = shared;
    std::size_t i = 0;
    std::size_t j = 0;
    const auto emit = [&out](Record record, std::uint32_t prefix) {
      record.setHalves(prefix, record.high());
      *out++ = record;
    };
    while (i < na && j < nb) {
      bool takeA = ha > hb;
      if (ha == hb) {
        const std::uint32_t common = commonWith(a[i], b[j], ha);
        takeA = firstGoesFirst(a[i], b[j], common);
        (takeA ? hb : ha) = common;
      }
      if (takeA) {
        emit(a[i], ha);
        if (++i < na) ha = a[i].low();
      } else {
        emit(b[j], hb);
        if (++j < nb) hb = b[j].low();
      }
    }
    for (; i < na; ha = ++i < na ? a[i].low() : 0) emit(a[i], ha);
    for (; j < nb; hb = ++j < nb ? b[j].low() : 0) emit(b[j], hb);
  }

  void mergeByComparing(const Record *a, std::size_t na, const Record *b, std::size_t nb,
                        Record *out, std::size_t depth) const {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < na && j < nb)
      *out++ = lessFrom<Fold>(line(b[j]), line(a[i]), column_, depth) ? b[j++] : a[i++];
    out = std::copy(a + i, a + na, out);
    std::copy(b + j, b + nb, out);
  }

  // The common prefix of two lines known to share `from` bytes.
  std::uint32_t commonWith(const Record &a, const Record &b, std::uint32_t from) const {
    if (a.high() != b.high()) return std::min(a.high(), b.high());
    const std::uint32_t length = std::min(lengthOf(a), lengthOf(b));
    return static_cast<std::uint32_t>(
        commonPrefix<Fold>(part(a), part(b), std::max(from, a.high()), length));
  }

  bool firstGoesFirst(const Record &a, const Record &b, std::uint32_t common) const {
    if (common == lengthOf(a)) return true;
    if (common == lengthOf(b)) return false;
    unsigned char x = part(a)[common];
    unsigned char y = part(b)[common];
    if constexpr (Fold) {
      x = foldByte(x);
      y = foldByte(y);
    }
    return x < y;
  }

  Line line(const Record &record) const { return text_.line(record); }
  const unsigned char *part(const Record &record) const { return partStart(line(record), column_); }
  // The compared length, in a group that no zero byte cuts short.
  std::uint32_t lengthOf(const Record &record) const {
    return static_cast<std::uint32_t>(partLength(line(record), column_));
  }

  LineText text_;
  std::size_t column_;
};

} // namespace linekeys
