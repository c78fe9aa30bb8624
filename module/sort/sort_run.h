// The phases of one run of the sort command, in the order sortLines goes through them. Declared
// here so that the benchmarks time the very code a run executes, one phase at a time.
#pragma once

#include "module/hostcalls/host.h"
#include "module/sort/line_endings.h"
#include "module/sort/order_lines.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The half-open byte range [start, end) that a run reads and replaces.
struct Range {
  Position start;
  Position end;
};

// The lines the selection touches, the one holding its end always in whole, even when the
// selection ends at that line's first position; the whole document when nothing is selected.
Range rangeToSort(HWND editor, Position selectionLow, Position selectionHigh);

// The range's bytes plus the one byte the control writes its zero into. Spaces until the control
// overwrites them, so a control that writes nothing yields blanks, never stale memory.
std::string copyRange(HWND editor, Range range);

// The range's lines, as views into the text buffer, and how they end.
struct SplitText {
  LineEnding ending;
  std::vector<Line> lines;
};
SplitText splitRange(std::string_view buffer);

// One fresh block for the ordering's working memory and then the joined text, allocated before
// any line moves, so that running out of memory leaves the document as it was.
struct SortedText {
  std::unique_ptr<unsigned char[]> block;
  std::size_t bytes;  // the block's size
  std::size_t length; // the joined text's
  std::size_t lines;  // in the joined text
  std::span<unsigned char> scratch() const { return {block.get(), bytes}; }
  const char *data() const { return reinterpret_cast<const char *>(block.get()); }
};
SortedText allocateSortedText(const SplitText &split);

// Every line in its new order, each followed by the terminator, written over the block.
void joinInto(SortedText &sorted, const SplitText &split, std::string_view buffer);

// One undo step that replaces the range with the joined text; false, with the document as it was
// and no undo step, when the control did not take it.
bool replaceRange(HWND editor, Range range, const SortedText &text);
