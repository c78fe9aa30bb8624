// The module's only door to the host: every window message and menu call goes through here. The
// host's answers are taken as they come, but for the length that tells whether a replacement
// was taken.
#pragma once

#include "host/records.h"

#include <cstddef>
#include <cstdint>

using Position = std::int32_t;

// The handles of the last setInfo; all zero until the host sends them.
extern HostHandles hostHandles;

// The edit control the user works in, as the host reports it.
HWND currentEditor();

Position selectionStart(HWND editor);
Position selectionEnd(HWND editor);
Position documentLength(HWND editor);
Position lineFromPosition(HWND editor, Position position);
// The document length for the line after the last; -1 beyond that.
Position positionFromLine(HWND editor, Position line);
// Fills buffer, which holds end - start + 1 bytes, with the range's bytes and a zero byte.
void copyTextRange(HWND editor, Position start, Position end, char *buffer);
Position columnOf(HWND editor, Position position);
// Replaces [start, end) by `length` bytes as one undo step; false when the document is as it was
// instead. Scintilla deletes the range before it inserts the new bytes, and when the insertion runs
// out of memory the range stays deleted: the document's length after it tells, and the step is
// undone at once, which gives the range back from the control's own undo record without a copy of
// it in the module, and leaves no undo step behind.
bool replaceRangeWhole(HWND editor, Position start, Position end, const char *text,
                       std::size_t length);

// Menu items of the host's menu bar, addressed by the identifier the host gave them.
void checkMenuItem(std::int32_t commandId, bool checked);
void setMenuItemInfo(std::int32_t commandId, const MENUITEMINFOA &info);
void drawMenuBar();
