// The fast way to the order of orderLines: a stable radix sort of eight-byte keys that falls back
// on a prefix-aware merge sort for long shared prefixes.
#pragma once

#include "module/sort/line.h"

#include <cstddef>
#include <span>
#include <vector>

// Reorders `lines` exactly as a stable sort under lessCaseSensitive (or lessIgnoringCase when
// `foldCase`) from `column` would, then reverses them all unless `ascending`. `scratch` holds at
// least *radixOrderBytes(lines.size()) bytes (radix_limits.h), aligned for any object; its contents
// are lost. Allocates nothing. At most UINT32_MAX lines. False, with the list as it was, when the
// lines lie too far apart in memory for 32-bit offsets from the lowest one (never so in one text of
// less than 4 GiB).
bool orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending,
                  std::span<unsigned char> scratch);
