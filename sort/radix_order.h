// The fast way to the order of orderLines: a stable radix sort of eight-byte keys that falls back
// on a prefix-aware merge sort for long shared prefixes.
#pragma once

#include "sort/order_lines.h"

#include <cstddef>
#include <vector>

// Reorders `lines` exactly as a stable sort under lessCaseSensitive (or lessIgnoringCase when
// `foldCase`) from `column` would, then reverses them all unless `ascending`. Its working memory,
// 28 bytes a line, is allocated before any line moves, so std::bad_alloc leaves the list as it
// was. At most UINT32_MAX lines.
void orderByRadix(std::vector<Line> &lines, std::size_t column, bool foldCase, bool ascending);
