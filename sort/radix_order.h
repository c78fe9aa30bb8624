// The fast way to the order of orderLines: a stable radix sort of eight-byte keys that falls back
// on a prefix-aware merge sort for long shared prefixes.
#pragma once

#include "sort/order_lines.h"

#include <cstddef>
#include <vector>

// Whether no line sorts before the one above it, so that the stable order is the list itself; a
// pass that stops at the first line out of order.
bool inOrderAlready(const std::vector<Line> &lines, std::size_t column, bool foldCase);

// The working memory orderByRadix needs for `count` lines, in bytes: 16 a line on 64-bit systems,
// where the list's own storage is the other half of it, and 32 where a view is smaller.
std::size_t radixOrderBytes(std::size_t count);

// Reorders `lines` exactly as a stable sort under lessCaseSensitive (or lessIgnoringCase when
// `foldCase`) from `column` would, then reverses them all unless `ascending`. `scratch` holds at
// least radixOrderBytes(lines.size()) bytes, aligned for any object; its contents are lost.
// Allocates nothing. At most UINT32_MAX lines. False, with the list as it was, when the lines
// lie too far apart in memory for 32-bit offsets from the lowest one (never so in one text of
// less than 4 GiB).
bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  unsigned char *scratch);
