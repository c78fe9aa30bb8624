// Line ordering.
#include "module/sort/order_lines.h"

#include "common/fresh_memory.h"
#include "module/sort/case_fold.h"
#include "module/sort/checked_size.h"
#include "module/sort/line_keys.h"
#include "module/sort/radix_limits.h"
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

// Whether no line sorts before the one above it, so that the stable order is the list itself, as
// it is for sorted lists and lists of equal lines: a pass that stops at the first line out of
// order, eight compared bytes at a time.
template <bool Fold>
bool inOrderAlready(const std::vector<Line> &lines, std::size_t column) {
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (linekeys::lessFrom<Fold>(lines[i], lines[i - 1], column, 0)) return false;
  return true;
}

// The same under the predicate sortOptions picks. Such a list needs neither working memory nor a
// sort, only reversing for descending.
bool inOrderAlready(const std::vector<Line> &lines) {
  const std::size_t column = sortOptions.compareColumn;
  return sortOptions.caseSensitive ? inOrderAlready<false>(lines, column)
                                   : inOrderAlready<true>(lines, column);
}

// Turns an ascending order into the one asked for. Reversing the result, not the predicate, is what
// puts equal lines in reverse order.
void inDirection(std::vector<Line> &lines, bool ascending) {
  if (!ascending) std::reverse(lines.begin(), lines.end());
}

void radixOrStableSort(std::vector<Line> &lines, bool ascending, std::span<unsigned char> scratch) {
  // The predicates define the order; the radix sort reaches the same one far faster.
  if (lines.size() <= UINT32_MAX && orderByRadix(lines, sortOptions.compareColumn,
                                                 !sortOptions.caseSensitive, ascending, scratch))
    return;
  if (sortOptions.caseSensitive)
    std::stable_sort(lines.begin(), lines.end(), lessCaseSensitive);
  else
    std::stable_sort(lines.begin(), lines.end(), lessIgnoringCase);
  inDirection(lines, ascending);
}

} // namespace

void orderLines(std::vector<Line> &lines, bool ascending) {
  if (inOrderAlready(lines)) return inDirection(lines, ascending);
  const std::size_t bytes = sizeOrOutOfMemory(orderingBytes(lines.size()));
  const std::unique_ptr<unsigned char[]> scratch(new unsigned char[bytes]);
  adviseHugePages(scratch.get(), bytes);
  radixOrStableSort(lines, ascending, {scratch.get(), bytes});
}

void orderLines(std::vector<Line> &lines, bool ascending, std::span<unsigned char> scratch) {
  if (inOrderAlready(lines)) return inDirection(lines, ascending);
  radixOrStableSort(lines, ascending, scratch);
}
