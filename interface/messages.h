// The message numbers and the text-range record shared with the host and its edit controls.
#pragma once

#include <cstdint>

// To the host's main window: lParam points at an int32 that the host sets to 0 when the primary
// view is current and to anything else when the secondary one is.
inline constexpr unsigned HOSTM_GETCURRENTEDITOR = 2028;

// To an edit control. Positions are byte offsets, lines count from 0.
inline constexpr unsigned SCI_GETLENGTH = 2006;         // document length
inline constexpr unsigned SCI_BEGINUNDOACTION = 2078;   // opens one undo step
inline constexpr unsigned SCI_ENDUNDOACTION = 2079;     // closes it
inline constexpr unsigned SCI_GETCOLUMN = 2129;         // column of a position, tabs expanded
inline constexpr unsigned SCI_GETSELECTIONSTART = 2143; // lower end of the selection
inline constexpr unsigned SCI_GETSELECTIONEND = 2145;   // upper end of the selection
inline constexpr unsigned SCI_GETTEXTRANGE = 2162;      // copies a range and a zero byte out
inline constexpr unsigned SCI_LINEFROMPOSITION = 2166;  // line that holds a position
inline constexpr unsigned SCI_POSITIONFROMLINE = 2167;  // start of a line
inline constexpr unsigned SCI_UNDO = 2176;              // undoes the last undo step
inline constexpr unsigned SCI_SETTARGETSTART = 2190;    // start of the range to replace
inline constexpr unsigned SCI_SETTARGETEND = 2192;      // end of the range to replace
inline constexpr unsigned SCI_REPLACETARGET = 2194;     // replaces the target by counted bytes

// The edit control's record for SCI_GETTEXTRANGE: the range [cpMin, cpMax) and a buffer of at least
// cpMax - cpMin + 1 bytes that receives its bytes and a zero byte. Positions stay 32-bit on every
// build; the pointer has the platform's width.
struct Sci_TextRange {
  std::int32_t cpMin;
  std::int32_t cpMax;
  char *lpstrText;
};
