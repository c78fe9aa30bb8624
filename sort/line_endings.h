// The line-ending rules of a sort run: which byte splits the text, what follows each line written
// back, and how lines are cut out and joined again.
#pragma once

#include "sort/order_lines.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LineEnding {
  char delimiter;              // LF, or CR when the text holds no LF
  std::string_view terminator; // CR LF, CR, LF or nothing: whichever of CR and LF the text holds
  std::size_t delimiters;      // how many delimiters the text holds
};

// Only the bytes of the given text decide; the rest of the document plays no part. One pass
// counts both bytes, so that splitting needs no pass of its own to size the line list.
LineEnding detectLineEnding(std::string_view text);

// Lines are cut at each delimiter, which belongs to no line; a line's last CR or LF is dropped
// with it, so CR LF text splits cleanly at LF. Empty lines are kept. A text that ends with the
// delimiter has no extra line at its end, and an empty text has no lines. Lines view `text`.
std::vector<Line> splitLines(std::string_view text, char delimiter);
// The same, for a text known to hold at most `delimiters` delimiters: the list is sized from
// that, without counting them again.
std::vector<Line> splitLines(std::string_view text, char delimiter, std::size_t delimiters);

// Every line followed by the terminator, the last one too.
std::string joinLines(const std::vector<Line> &lines, std::string_view terminator);
// The same written to `out`, which holds joinedLength bytes; allocates nothing.
std::size_t joinedLength(const std::vector<Line> &lines, std::string_view terminator);
void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out);
// The same for lines that all lie within `text`, into `room` bytes at `out` (at least
// joinedLength): faster, as it may read on within the text and write on within the room.
void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out,
                   std::size_t room, std::string_view text);
