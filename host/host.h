// The module's only door to the host: every window message and menu call goes through here, and no
// result is checked, since the host's answers are taken as they come.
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
void beginUndoAction(HWND editor);
void endUndoAction(HWND editor);
void setTargetStart(HWND editor, Position position);
void setTargetEnd(HWND editor, Position position);
void replaceTarget(HWND editor, const char *text, std::size_t length);

// Menu items of the host's menu bar, addressed by the identifier the host gave them.
void checkMenuItem(std::int32_t commandId, bool checked);
void setMenuItemInfo(std::int32_t commandId, const MENUITEMINFOA &info);
void drawMenuBar();
