// The line-ending rules of a sort run: which byte splits the text, what follows each line written
// back, and how lines are cut out and joined again.
#pragma once

#include "module/sort/line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
// `delimiters`, as detectLineEnding counts them, sizes the list once; too small a count only
// costs the list's growth.
std::vector<Line> splitLines(std::string_view text, char delimiter, std::size_t delimiters);

// The length of every line followed by the terminator, the last one too; empty where it does not
// fit a `Size`, as when every LF of a text near 2 GiB becomes CR LF on a 32-bit system. `Size` is
// std::uint32_t or std::uint64_t, so that the tests take a 32-bit system's sizes on any machine.
template <class Size>
std::optional<Size> joinedLengthIn(const std::vector<Line> &lines, std::string_view terminator);
extern template std::optional<std::uint32_t> joinedLengthIn(const std::vector<Line> &,
                                                            std::string_view);
extern template std::optional<std::uint64_t> joinedLengthIn(const std::vector<Line> &,
                                                            std::string_view);
inline std::optional<std::size_t> joinedLength(const std::vector<Line> &lines,
                                               std::string_view terminator) {
  return joinedLengthIn<std::size_t>(lines, terminator);
}
// Writes every line followed by the terminator to `out`, which has `room` bytes, at least
// *joinedLength; allocates nothing. The lines all lie within `text`: a line is copied in whole
// chunks that may read on within the text and write on within the room, and the next line
// overwrites what a chunk wrote too far.
void joinLinesInto(const std::vector<Line> &lines, std::string_view terminator, char *out,
                   std::size_t room, std::string_view text);
