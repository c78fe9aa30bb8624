// Driving an edit-control window by its messages.
#include "testsupport/edit_view.h"

#include "hosts/editcontrol/edit_messages.h"

// SendMessageA hands back whatever the control's window procedure answers, so each method below is
// one message and its raw result.
LRESULT EditView::send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(window, message, wParam, lParam);
}

// Appended with its length, so that zero bytes go in too; the clearing is an undo step of its own,
// which the emptied buffer forgets.
void EditView::load(std::string_view text) const {
  send(SCI_CLEARALL);
  send(SCI_APPENDTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  send(SCI_EMPTYUNDOBUFFER);
  send(SCI_SETSEL, 0, 0);
}

std::string EditView::text() const {
  const auto length = static_cast<std::size_t>(send(SCI_GETLENGTH));
  // A null pointer, with whatever length, gives an empty text; otherwise exactly `length` bytes
  // are copied, zero bytes included.
  const auto *bytes = reinterpret_cast<const char *>(send(SCI_GETCHARACTERPOINTER));
  return bytes ? std::string(bytes, length) : std::string();
}

void EditView::select(std::ptrdiff_t anchor, std::ptrdiff_t caret) const {
  send(SCI_SETSEL, static_cast<WPARAM>(anchor), caret);
}

std::ptrdiff_t EditView::selectionStart() const { return send(SCI_GETSELECTIONSTART); }
std::ptrdiff_t EditView::selectionEnd() const { return send(SCI_GETSELECTIONEND); }
void EditView::setTabWidth(int width) const { send(SCI_SETTABWIDTH, static_cast<WPARAM>(width)); }
void EditView::undo() const { send(SCI_UNDO); }
bool EditView::canUndo() const { return send(SCI_CANUNDO) != 0; }

SortRunRecord runRecordBeforeSort(const EditView &view, ReferenceOptions options, bool fromColumn) {
  const std::string document = view.text();
  const LRESULT low = view.selectionStart();
  const LRESULT high = view.selectionEnd();
  SortRunRecord record{document, 0, document.size(), options};
  // The column is read at the selection start before any range is worked out; without `fromColumn`
  // it stays 0.
  record.options.compareColumn =
      fromColumn ? static_cast<std::uint32_t>(view.send(SCI_GETCOLUMN, static_cast<WPARAM>(low)))
                 : 0;
  // An empty selection keeps the whole document, [0, size).
  if (low == high) return record;
  const auto lineStart = [&view](LRESULT line) {
    return static_cast<std::size_t>(view.send(SCI_POSITIONFROMLINE, static_cast<WPARAM>(line)));
  };
  record.rangeStart = lineStart(view.send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(low)));
  record.rangeEnd = lineStart(view.send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(high)) + 1);
  return record;
}
