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
};

// Only the bytes of the given text decide; the rest of the document plays no part.
LineEnding detectLineEnding(std::string_view text);

// Lines are cut at each delimiter, which belongs to no line; a line's last CR or LF is dropped
// with it, so CR LF text splits cleanly at LF. Empty lines are kept. A text that ends with the
// delimiter has no extra line at its end, and an empty text has no lines. Lines view `text`.
std::vector<Line> splitLines(std::string_view text, char delimiter);

// Every line followed by the terminator, the last one too.
std::string joinLines(const std::vector<Line> &lines, std::string_view terminator);
// The same written to `out`, which holds joinedLength bytes; allocates nothing.
std::size_t joinedLength(const std::vector<Line> &lines, std::string_view terminator);
void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out);
