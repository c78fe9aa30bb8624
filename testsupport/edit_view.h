// Any edit-control window driven only through its messages, as the host editor drives its views:
// a real Scintilla window under Windows, or a window of our in-memory control anywhere.
#pragma once

#include "interface/platform.h"
#include "testsupport/sort_reference.h"

#include <cstddef>
#include <string>
#include <string_view>

struct EditView {
  HWND window;

  LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The document replaced by these bytes, zero bytes included, with nothing left to undo and
  // nothing selected at 0.
  void load(std::string_view text) const;
  std::string text() const;
  // Sets anchor and caret; the control may move them, to a character's start for one.
  void select(std::ptrdiff_t anchor, std::ptrdiff_t caret) const;
  std::ptrdiff_t selectionStart() const;
  std::ptrdiff_t selectionEnd() const;
  void setTabWidth(int width) const;
  void undo() const;
  bool canUndo() const;
};

// What a sort run in this view is to do, from the control's own answers before it: the document,
// the lines the selection touches (or the whole document), and with `fromColumn` the column of
// the selection start as the compare column. Case and direction come from `options`.
SortRunRecord runRecordBeforeSort(const EditView &view, ReferenceOptions options, bool fromColumn);
