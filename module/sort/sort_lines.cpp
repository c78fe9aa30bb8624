// The sort command.
#include "module/sort/sort_lines.h"

#include "common/fresh_memory.h"
#include "module/sort/checked_size.h"
#include "module/sort/sort_options.h"
#include "module/sort/sort_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A careless control may answer INT32_MAX for a line. Adding one in int32_t would overflow, which
// C++ leaves undefined; through uint32_t it wraps to a negative line, which the control answers as
// it answers any line it does not have.
Position lineAfter(Position line) {
  return static_cast<Position>(static_cast<std::uint32_t>(line) + 1u);
}

std::uint32_t compareColumnFor(HWND editor, Position selectionLow) {
  if (!sortOptions.compareFromColumn) return 0;
  return columnOf(editor, selectionLow);
}

// Everything up to the write-back, in its own scope so the text buffer and the line list are freed
// before the edit control makes its copy of the result.
SortedText sortedText(HWND editor, Range range, Position selectionLow, bool ascending) {
  const std::string buffer = copyRange(editor, range);
  SplitText split = splitRange(buffer);
  sortOptions.compareColumn = compareColumnFor(editor, selectionLow);
  SortedText sorted = allocateSortedText(split);
  orderLines(split.lines, ascending, sorted.scratch());
  joinInto(sorted, split, buffer);
  return sorted;
}

} // namespace

Range rangeToSort(HWND editor, Position selectionLow, Position selectionHigh) {
  if (selectionLow == selectionHigh) return {0, documentLength(editor)};
  const Position start = positionFromLine(editor, lineFromPosition(editor, selectionLow));
  const Position end = positionFromLine(editor, lineAfter(lineFromPosition(editor, selectionHigh)));
  return {start, end};
}

std::string copyRange(HWND editor, Range range) {
  // The zero byte's place beyond the range.
  const std::size_t size =
      sizeOrOutOfMemory(sizeSum(static_cast<std::size_t>(range.end - range.start), std::size_t{1}));
  std::string buffer;
  buffer.reserve(size);
  adviseHugePages(buffer.data(), size);
  buffer.assign(size, ' ');
  copyTextRange(editor, range.start, range.end, buffer.data());
  return buffer;
}

SplitText splitRange(std::string_view buffer) {
  // The search covers the zero byte's place too; the split covers the range's bytes only.
  const LineEnding ending = detectLineEnding(buffer);
  return {ending,
          splitLines(buffer.substr(0, buffer.size() - 1), ending.delimiter, ending.delimiters)};
}

SortedText allocateSortedText(const SplitText &split) {
  const std::size_t length = sizeOrOutOfMemory(joinedLength(split.lines, split.ending.terminator));
  const std::size_t ordering = sizeOrOutOfMemory(orderingBytes(split.lines.size()));
  const std::size_t bytes = std::max({ordering, length, std::size_t{1}});
  SortedText sorted{std::unique_ptr<unsigned char[]>(new unsigned char[bytes]), bytes, length,
                    split.lines.size()};
  adviseHugePages(sorted.block.get(), bytes);
  return sorted;
}

void joinInto(SortedText &sorted, const SplitText &split, std::string_view buffer) {
  joinLinesInto(split.lines, split.ending.terminator, reinterpret_cast<char *>(sorted.block.get()),
                sorted.bytes, buffer);
}

bool replaceRange(HWND editor, Range range, const SortedText &text) {
  return replaceRangeWhole(editor, range.start, range.end, text.data(), text.length, text.lines);
}

void sortLines(bool ascending) {
  // A run that stops early, whatever stops it, leaves no compare column of an earlier one behind.
  sortOptions.compareColumn = 0;
  HWND editor = currentEditor();
  const Position selectionLow = selectionStart(editor);
  const Position selectionHigh = selectionEnd(editor);
  const Range range = rangeToSort(editor, selectionLow, selectionHigh);
  // No buffer can hold a range that starts before the document or ends before it starts; such a
  // control is left alone.
  if (range.start < 0 || range.end < range.start) return;
  replaceRange(editor, range, sortedText(editor, range, selectionLow, ascending));
}
