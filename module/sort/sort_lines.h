// The sort command: the whole lines that the selection touches (or the whole document when nothing
// is selected) in the current edit control, ordered and written back as one undo step.
#pragma once

// The document changes only through the one replacement at the end, so a failure before it (out
// of memory, thrown as std::bad_alloc, or an answer of the control beyond 32-bit positions, thrown
// as PositionOutOfReach) leaves the document as it was; what the run held is freed.
// No replacement is sent that the control has not the memory for, and one that the control
// deletes but cannot insert all the same is undone at once (replaceRangeWhole).
void sortLines(bool ascending);
