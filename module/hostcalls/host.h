// The module's only door to the host: every window message and menu call goes through here. The
// host's answers are taken as they come, but for the length that tells whether a replacement
// was taken.
#pragma once

#include "interface/records.h"

#include <cstddef>
#include <cstdint>
#include <exception>

// Positions and lines are 32-bit in the module, as in the text-range record.
using Position = std::int32_t;

// Thrown by any read of a position, line or length that does not fit a Position, which a
// 64-bit host's control answers for a document past 2 GiB: such an answer is never cut down to
// fit, and the run that asked stops before it has changed anything.
struct PositionOutOfReach : std::exception {
  const char *what() const noexcept override { return "a position beyond 32 bits"; }
};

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
// Tabs expanded, a column can pass 2^31 in a short line. One that a 32-bit count does not hold,
// or a negative one, answers UINT32_MAX: no line is that long, so it compares as any such column.
std::uint32_t columnOf(HWND editor, Position position);
// Replaces [start, end), which holds `lines` lines afterwards, by `length` bytes as one undo step;
// false when the document is as it was instead. A document that would grow past the last Position
// is left alone, and so is one whose control has not the memory the replacement needs
// (replacement_memory.h): Scintilla deletes the range before it inserts the new bytes, and an
// insertion that runs out of memory leaves the range deleted. Should a control lose the insertion
// all the same, the document's length after it tells, and the step is undone at once, which gives
// the range back from the control's own undo record where the control still takes an undo, and
// leaves no undo step behind.
bool replaceRangeWhole(HWND editor, Position start, Position end, const char *text,
                       std::size_t length, std::size_t lines);

// Menu items of the host's menu bar, addressed by the identifier the host gave them.
void checkMenuItem(std::int32_t commandId, bool checked);
void setMenuItemInfo(std::int32_t commandId, const MENUITEMINFOA &info);
void drawMenuBar();
