// The sort command.
#include "sort/sort_lines.h"

#include "host/host.h"
#include "sort/fresh_memory.h"
#include "sort/line_endings.h"
#include "sort/order_lines.h"
#include "sort/sort_options.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Range {
  Position start;
  Position end;
};

Position lineAfter(Position line) {
  return static_cast<Position>(static_cast<std::uint32_t>(line) + 1u);
}

// The lines the selection touches, the one holding its end always in whole, even when the
// selection ends at that line's first position; the whole document when nothing is selected.
Range rangeToSort(HWND editor, Position selectionLow, Position selectionHigh) {
  if (selectionLow == selectionHigh) return {0, documentLength(editor)};
  const Position start = positionFromLine(editor, lineFromPosition(editor, selectionLow));
  const Position end = positionFromLine(editor, lineAfter(lineFromPosition(editor, selectionHigh)));
  return {start, end};
}

// The range's bytes plus the one byte the control writes its zero into. Spaces until the control
// overwrites them, so a control that writes nothing yields blanks, never stale memory.
std::string copyRange(HWND editor, Range range) {
  const std::size_t size = static_cast<std::size_t>(range.end - range.start) + 1;
  std::string buffer;
  buffer.reserve(size);
  adviseHugePages(buffer.data(), size);
  buffer.assign(size, ' ');
  copyTextRange(editor, range.start, range.end, buffer.data());
  return buffer;
}

std::uint32_t compareColumnFor(HWND editor, Position selectionLow) {
  if (!sortOptions.compareFromColumn) return 0;
  return static_cast<std::uint32_t>(columnOf(editor, selectionLow));
}

// The joined text, in the block that first held the ordering's working memory: one fresh block
// instead of two, allocated before any line moves.
struct SortedText {
  std::unique_ptr<unsigned char[]> block;
  std::size_t length;
  const char *data() const { return reinterpret_cast<const char *>(block.get()); }
};

// Everything up to the write-back, in its own scope so the text buffer and the line list are freed
// before the edit control makes its copy of the result.
SortedText sortedText(HWND editor, Range range, Position selectionLow, bool ascending) {
  const std::string buffer = copyRange(editor, range);
  // The search covers the zero byte's place too; the split covers the range's bytes only.
  const LineEnding ending = detectLineEnding(buffer);
  std::vector<Line> lines = splitLines(std::string_view(buffer).substr(0, buffer.size() - 1),
                                       ending.delimiter, ending.delimiters);
  sortOptions.compareColumn = compareColumnFor(editor, selectionLow);
  const std::size_t length = joinedLength(lines, ending.terminator);
  const std::size_t bytes = std::max({orderingBytes(lines.size()), length, std::size_t{1}});
  SortedText sorted{std::unique_ptr<unsigned char[]>(new unsigned char[bytes]), length};
  adviseHugePages(sorted.block.get(), bytes);
  orderLines(lines, ascending, {sorted.block.get(), bytes});
  joinLinesInto(lines, ending.terminator, reinterpret_cast<char *>(sorted.block.get()), bytes,
                buffer);
  return sorted;
}

void replaceRange(HWND editor, Range range, const SortedText &text) {
  beginUndoAction(editor);
  setTargetStart(editor, range.start);
  setTargetEnd(editor, range.end);
  replaceTarget(editor, text.data(), text.length);
  endUndoAction(editor);
}

} // namespace

void sortLines(bool ascending) {
  HWND editor = currentEditor();
  const Position selectionLow = selectionStart(editor);
  const Position selectionHigh = selectionEnd(editor);
  const Range range = rangeToSort(editor, selectionLow, selectionHigh);
  // No buffer can hold a range that starts before the document or ends before it starts; such a
  // control is left alone. The run still leaves no compare column of an earlier one behind.
  if (range.start < 0 || range.end < range.start) {
    sortOptions.compareColumn = 0;
    return;
  }
  replaceRange(editor, range, sortedText(editor, range, selectionLow, ascending));
}
