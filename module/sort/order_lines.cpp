// Line ordering.
#include "module/sort/order_lines.h"

#include "common/fresh_memory.h"
#include "module/sort/case_fold.h"
#include "module/sort/checked_size.h"
#include "module/sort/radix_order.h"
#include "module/sort/sort_options.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

struct Unfolded {
  unsigned char operator()(unsigned char byte) const { return byte; }
};
struct Folded {
  unsigned char operator()(unsigned char byte) const { return foldByte(byte); }
};

// The bytes compared for a line: from the compare column (or its end) to its end.
std::string_view fromCompareColumn(Line line) {
  return line.substr(std::min<std::size_t>(sortOptions.compareColumn, line.size()));
}

template <class Fold>
bool lessFromColumn(Line a, Line b, Fold fold) {
  const std::string_view left = fromCompareColumn(a);
  const std::string_view right = fromCompareColumn(b);
  for (std::size_t i = 0;; ++i) {
    // A zero byte ends the compared part just as the line's end does.
    const bool leftEnded = i == left.size() || left[i] == '\0';
    const bool rightEnded = i == right.size() || right[i] == '\0';
    if (leftEnded || rightEnded) return leftEnded && !rightEnded;
    const unsigned char x = fold(static_cast<unsigned char>(left[i]));
    const unsigned char y = fold(static_cast<unsigned char>(right[i]));
    if (x != y) return x < y;
  }
}

} // namespace

bool lessCaseSensitive(Line a, Line b) { return lessFromColumn(a, b, Unfolded{}); }

bool lessIgnoringCase(Line a, Line b) { return lessFromColumn(a, b, Folded{}); }

std::optional<std::size_t> orderingBytes(std::size_t count) { return radixOrderBytes(count); }

namespace {

// Sorted lists, and lists of equal lines, need neither working memory nor a sort: the stable
// order is the list itself.
bool orderedAlready(std::vector<Line> &lines, bool ascending) {
  if (!inOrderAlready(lines, sortOptions.compareColumn, !sortOptions.caseSensitive)) return false;
  if (!ascending) std::reverse(lines.begin(), lines.end());
  return true;
}

void orderOutOfOrder(std::vector<Line> &lines, bool ascending, std::span<unsigned char> scratch) {
  // The predicates define the order; the radix sort reaches the same one far faster.
  if (lines.size() <= UINT32_MAX && orderByRadix(lines, sortOptions.compareColumn,
                                                 !sortOptions.caseSensitive, ascending, scratch))
    return;
  if (sortOptions.caseSensitive)
    std::stable_sort(lines.begin(), lines.end(), lessCaseSensitive);
  else
    std::stable_sort(lines.begin(), lines.end(), lessIgnoringCase);
  // Reversing the result, not the predicate, is what puts equal lines in reverse order.
  if (!ascending) std::reverse(lines.begin(), lines.end());
}

} // namespace

void orderLines(std::vector<Line> &lines, bool ascending) {
  if (orderedAlready(lines, ascending)) return;
  const std::size_t bytes = sizeOrOutOfMemory(orderingBytes(lines.size()));
  const std::unique_ptr<unsigned char[]> scratch(new unsigned char[bytes]);
  adviseHugePages(scratch.get(), bytes);
  orderOutOfOrder(lines, ascending, {scratch.get(), bytes});
}

void orderLines(std::vector<Line> &lines, bool ascending, std::span<unsigned char> scratch) {
  if (orderedAlready(lines, ascending)) return;
  orderOutOfOrder(lines, ascending, scratch);
}
