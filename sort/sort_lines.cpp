// The sort command.
#include "sort/sort_lines.h"

#include "host/host.h"
#include "sort/line_endings.h"
#include "sort/order_lines.h"
#include "sort/sort_options.h"

#include <cstdint>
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
  std::string buffer(static_cast<std::size_t>(range.end - range.start) + 1, ' ');
  copyTextRange(editor, range.start, range.end, buffer.data());
  return buffer;
}

std::uint32_t compareColumnFor(HWND editor, Position selectionLow) {
  if (!sortOptions.compareFromColumn) return 0;
  return static_cast<std::uint32_t>(columnOf(editor, selectionLow));
}

// Everything up to the write-back, in its own scope so the text buffer and the line list are freed
// before the edit control makes its copy of the result.
std::string sortedText(HWND editor, Range range, Position selectionLow, bool ascending) {
  const std::string buffer = copyRange(editor, range);
  // The search covers the zero byte's place too; the split covers the range's bytes only.
  const LineEnding ending = detectLineEnding(buffer);
  std::vector<Line> lines =
      splitLines(std::string_view(buffer).substr(0, buffer.size() - 1), ending.delimiter);
  sortOptions.compareColumn = compareColumnFor(editor, selectionLow);
  orderLines(lines, ascending);
  return joinLines(lines, ending.terminator);
}

void replaceRange(HWND editor, Range range, const std::string &text) {
  beginUndoAction(editor);
  setTargetStart(editor, range.start);
  setTargetEnd(editor, range.end);
  replaceTarget(editor, text.data(), text.size());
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
