// Host operations over SendMessageA and the menu calls.
#include "module/hostcalls/host.h"

#include "interface/messages.h"
#include "module/hostcalls/replacement_memory.h"

#include <algorithm>
#include <utility>

HostHandles hostHandles{};

namespace {

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(window, message, wParam, lParam);
}

// Positions travel as pointer-sized values. The one place that reads them: an answer a Position
// cannot hold stops the run, where a cast would wrap it to another place in the document.
Position answer(LRESULT result) {
  if (!std::in_range<Position>(result)) throw PositionOutOfReach();
  return static_cast<Position>(result);
}

WPARAM positionArgument(Position position) {
  return static_cast<WPARAM>(static_cast<LPARAM>(position));
}

} // namespace

HWND currentEditor() {
  // Zero unless the host says otherwise, so a host that stores nothing gets its primary view.
  std::int32_t view = 0;
  send(hostHandles.hostWindow, HOSTM_GETCURRENTEDITOR, 0, reinterpret_cast<LPARAM>(&view));
  return view == 0 ? hostHandles.primaryEditor : hostHandles.secondaryEditor;
}

Position selectionStart(HWND editor) { return answer(send(editor, SCI_GETSELECTIONSTART)); }

Position selectionEnd(HWND editor) { return answer(send(editor, SCI_GETSELECTIONEND)); }

Position documentLength(HWND editor) { return answer(send(editor, SCI_GETLENGTH)); }

Position lineFromPosition(HWND editor, Position position) {
  return answer(send(editor, SCI_LINEFROMPOSITION, positionArgument(position)));
}

Position positionFromLine(HWND editor, Position line) {
  return answer(send(editor, SCI_POSITIONFROMLINE, positionArgument(line)));
}

void copyTextRange(HWND editor, Position start, Position end, char *buffer) {
  Sci_TextRange range{start, end, buffer};
  send(editor, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
}

std::uint32_t columnOf(HWND editor, Position position) {
  const LRESULT column = send(editor, SCI_GETCOLUMN, positionArgument(position));
  if (std::in_range<std::uint32_t>(column)) return static_cast<std::uint32_t>(column);
  return UINT32_MAX;
}

bool replaceRangeWhole(HWND editor, Position start, Position end, const char *text,
                       std::size_t length, std::size_t lines) {
  const std::int64_t before = documentLength(editor);
  const std::int64_t removed = std::int64_t{end} - start;
  if (length > std::size_t{INT32_MAX}) return false;
  const auto inserted = static_cast<std::int64_t>(length);
  if (before - removed + inserted > INT32_MAX) return false;
  // A control that answers a length short of the range is held to the range.
  const std::int64_t document = std::max(before, removed);
  if (!roomForReplacement({static_cast<std::uint64_t>(document),
                           static_cast<std::uint64_t>(removed),
                           static_cast<std::uint64_t>(inserted), lines}))
    return false;
  send(editor, SCI_BEGINUNDOACTION);
  send(editor, SCI_SETTARGETSTART, positionArgument(start));
  send(editor, SCI_SETTARGETEND, positionArgument(end));
  send(editor, SCI_REPLACETARGET, static_cast<WPARAM>(length), reinterpret_cast<LPARAM>(text));
  // Read as it comes: a length that does not fit a position still says what happened.
  const std::int64_t after = send(editor, SCI_GETLENGTH);
  send(editor, SCI_ENDUNDOACTION);
  // Only a length that fell by the range undoes anything: a control that took nothing at all (a
  // read-only document) has no step of the run's, and an undo would take back the user's own.
  // The step is closed first, since Scintilla undoes whole steps; re-inserting the range instead
  // would need a copy of it, allocated just when memory has run out.
  const bool insertionLost =
      removed > 0 && after == before - removed && after != before - removed + inserted;
  if (insertionLost) send(editor, SCI_UNDO);
  return !insertionLost;
}

void checkMenuItem(std::int32_t commandId, bool checked) {
  CheckMenuItem(GetMenu(hostHandles.hostWindow), static_cast<UINT>(commandId),
                MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void setMenuItemInfo(std::int32_t commandId, const MENUITEMINFOA &info) {
  SetMenuItemInfoA(GetMenu(hostHandles.hostWindow), static_cast<UINT>(commandId), FALSE, &info);
}

void drawMenuBar() { DrawMenuBar(hostHandles.hostWindow); }
