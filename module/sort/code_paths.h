// The two places where the platform picks the sort's code: 16-byte compares or word arithmetic for
// the passes over the text, and where the ordering keeps its second array of records. Decided here
// only, so that the tests can take the 32-bit Windows build's paths on any machine.
#pragma once

#include <string_view>

// SSE2 where the compiler may assume it (every x86-64 compiler, but not the 32-bit Windows one,
// which keeps older processors). SORT_PORTABLE_PATHS takes the word arithmetic anywhere.
#if defined(__SSE2__) && !defined(SORT_PORTABLE_PATHS)
#define SORT_SSE2_BLOCKS 1
inline constexpr bool sse2Blocks = true;
#else
inline constexpr bool sse2Blocks = false;
#endif

// A record is 16 bytes. Where a line's view is as large (64-bit systems), the line list's own
// storage holds the second array of records while they are sorted; elsewhere, and with
// SORT_PORTABLE_PATHS, both arrays are working memory.
#if defined(SORT_PORTABLE_PATHS)
inline constexpr bool recordsInTheLineList = false;
#else
inline constexpr bool recordsInTheLineList = sizeof(std::string_view) >= 16;
#endif
