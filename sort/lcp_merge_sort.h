// The ordering's fallback for a group of lines that share a long prefix (nested prefixes such as
// a, aa, aaa, ... are the radix sort's worst case): a stable bottom-up merge sort that carries, for
// every record, the length of its common prefix with the record before it, so that a merge decides
// most steps from those lengths alone and never compares a byte of a known common prefix again.
#pragma once

#include "sort/line_keys.h"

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
  // `lengths` has room for one count per line, indexed like `lines`.
  LcpMergeSort(const Line *lines, std::size_t column, std::uint32_t *lengths)
      : lines_(lines), column_(column), lengths_(lengths) {}

  // Sorts `home`, `count` records whose lines agree in their first `depth` compared bytes and
  // have at least that many; `scratch` is as long and its contents are lost. Returns false, having
  // moved nothing, when a compared part is too long for the 32-bit counts.
  bool sort(Record *home, Record *scratch, std::size_t count, std::size_t depth) const {
    if (depth > UINT32_MAX || !measure(home, count, depth)) return false;
    const auto shared = static_cast<std::uint32_t>(depth);
    Record *from = home;
    Record *to = scratch;
    for (std::size_t width = 1; width < count; width *= 2) {
      for (std::size_t start = 0; start < count; start += 2 * width) {
        const std::size_t first = std::min(width, count - start);
        const std::size_t second = std::min(width, count - start - first);
        merge(from + start, first, from + start + first, second, to + start, shared);
      }
      std::swap(from, to);
    }
    if (from != home) std::copy(from, from + count, home);
    return true;
  }

private:
  // Each line's compared length, cut at its first zero byte, then its common prefix with the
  // pivot.
  bool measure(Record *records, std::size_t count, std::size_t depth) const {
    std::size_t pivot = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t compared = comparedLength(lines_[records[i].index], column_, depth);
      if (compared > UINT32_MAX) return false;
      lengths_[records[i].index] = static_cast<std::uint32_t>(compared);
      if (compared > lengths_[records[pivot].index]) pivot = i;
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

  const unsigned char *part(const Record &record) const {
    return partStart(lines_[record.index], column_);
  }
  std::uint32_t lengthOf(const Record &record) const { return lengths_[record.index]; }

  const Line *lines_;
  std::size_t column_;
  std::uint32_t *lengths_;
};

} // namespace linekeys
