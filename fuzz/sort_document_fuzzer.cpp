// Arbitrary bytes as a document, with the selection, the view and the options drawn from the
// input, sorted by sortLines on the in-memory edit control and held against the reference run;
// then one undo must bring the document back byte for byte.
//
// Input: flags (bit 0 ascending, 1 case counts, 2 compare from column, 3 secondary view, 4 single
// byte code page), tab width, anchor and caret (16 bits each, little-endian), then the document.
#include "fuzz/fuzz_input.h"
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "testsupport/edit_view.h"
#include "testsupport/in_process_host.h"

#include <string>

using EditPosition = MemoryEditControl::Position;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  const int tabWidth = input.byte() % 16 + 1;
  const std::uint16_t anchorBits = input.word();
  const std::uint16_t caretBits = input.word();
  const std::string document(input.rest());

  standinSetRecording(false);
  standinReset();
  MemoryEditControl primary;
  MemoryEditControl secondary;
  const HWND primaryWindow = createEditWindow(primary);
  const HWND secondaryWindow = createEditWindow(secondary);
  InProcessHost host(primaryWindow, secondaryWindow);

  const bool secondaryView = input.bit(flags, 3);
  host.state.currentView = secondaryView ? -1 : 0;
  MemoryEditControl &current = secondaryView ? secondary : primary;
  MemoryEditControl &other = secondaryView ? primary : secondary;
  const std::string otherText = "the other view\nstays\n";
  other.setText(otherText);
  current.setText(document);
  current.setTabWidth(tabWidth);
  current.setUtf8(!input.bit(flags, 4));
  // One past the end now and then: the control keeps the selection inside the document.
  const auto room = static_cast<EditPosition>(document.size()) + 2;
  current.setSelection(anchorBits % room, caretBits % room);

  const bool ascending = input.bit(flags, 0);
  const bool caseSensitive = input.bit(flags, 1);
  const bool fromColumn = input.bit(flags, 2);
  // A stale column from an earlier run must not leak into this one.
  sortOptions = {caseSensitive, fromColumn, 0x5A5A5A5A};
  const SortRunRecord record = runRecordBeforeSort(
      {secondaryView ? secondaryWindow : primaryWindow}, {0, caseSensitive, ascending}, fromColumn);
  const std::uint32_t column = record.options.compareColumn;

  sortLines(ascending);

  std::vector<std::string> problems = checkSortRun(record, current.text());
  if (sortOptions.compareColumn != column)
    problems.push_back("the compare column is " + std::to_string(sortOptions.compareColumn) +
                       ", not " + std::to_string(column));
  if (other.text() != otherText) problems.push_back("the other view changed");
  if (current.canUndo()) {
    current.undo();
    if (current.canUndo()) problems.push_back("the sort took more than one undo step");
  }
  if (current.text() != document) problems.push_back("undo did not restore the document");
  if (!problems.empty())
    reportProblems("sorting a document", {reinterpret_cast<const char *>(data), size}, problems);
  return 0;
}
