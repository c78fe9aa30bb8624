// Edit-control messages a host uses to load, select, read back and undo, beyond those the module
// sends (interface/messages.h). Numbers as the real engine has them.
#pragma once

#include "interface/messages.h"

inline constexpr unsigned SCI_ADDTEXT = 2001;           // inserts counted bytes at the caret
inline constexpr unsigned SCI_CLEARALL = 2004;          // empties the document
inline constexpr unsigned SCI_GETCHARAT = 2007;         // byte at a position, sign-extended
inline constexpr unsigned SCI_GETCURRENTPOS = 2008;     // caret
inline constexpr unsigned SCI_GETANCHOR = 2009;         // anchor
inline constexpr unsigned SCI_SETUNDOCOLLECTION = 2012; // whether edits are kept for undo
inline constexpr unsigned SCI_SETANCHOR = 2026;         // anchor, caret stays
inline constexpr unsigned SCI_SETTABWIDTH = 2036;       // tab width in columns
inline constexpr unsigned SCI_SETCODEPAGE = 2037;       // 65001 for UTF-8, 0 for single bytes
inline constexpr unsigned SCI_GETTABWIDTH = 2121;       // tab width
inline constexpr unsigned SCI_SETCURRENTPOS = 2141;     // caret, anchor stays
inline constexpr unsigned SCI_GETLINECOUNT = 2154;      // number of lines, at least 1
inline constexpr unsigned SCI_SETSEL = 2160;            // anchor and caret
inline constexpr unsigned SCI_CANUNDO = 2174;           // whether an undo step exists
inline constexpr unsigned SCI_EMPTYUNDOBUFFER = 2175;   // forgets every undo step
inline constexpr unsigned SCI_SETTEXT = 2181;           // replaces the document by a C string
inline constexpr unsigned SCI_GETTEXT = 2182;           // copies up to wParam - 1 bytes and a zero
inline constexpr unsigned SCI_GETTARGETSTART = 2191;    // target start
inline constexpr unsigned SCI_GETTARGETEND = 2193;      // target end
inline constexpr unsigned SCI_APPENDTEXT = 2282;        // appends counted bytes
inline constexpr unsigned SCI_GETSTATUS = 2383;         // 0, or why the last message failed
inline constexpr unsigned SCI_GETCHARACTERPOINTER = 2520; // the document's bytes, zero-ended

inline constexpr int SC_CP_UTF8 = 65001;
inline constexpr int SC_STATUS_BADALLOC = 2;
