// The order in which a sort run writes its lines back: a stable sort under one of two byte-wise
// "less than" predicates, reversed whole for descending.
#pragma once

#include "module/sort/line.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Both compare from sortOptions.compareColumn (or a line's end, if shorter) up to the line's end
// or its first zero byte there; a part that ends first sorts first.
bool lessCaseSensitive(Line a, Line b);
// As lessCaseSensitive with a to z folded to A to Z first, so 0x5B-0x60 sort after all letters.
bool lessIgnoringCase(Line a, Line b);

// Sorts ascending under the predicate sortOptions.caseSensitive picks, equal lines in their
// original order; descending reverses that result, so equal lines come out reversed. Its working
// memory is allocated before any line moves, so std::bad_alloc leaves the list as it was.
void orderLines(std::vector<Line> &lines, bool ascending);

// The same with working memory of the caller's: at least *orderingBytes(lines.size()) bytes,
// aligned for any object, whose contents are lost. Allocates nothing. Empty where the size does
// not fit a std::size_t: no memory holds it.
std::optional<std::size_t> orderingBytes(std::size_t count);
void orderLines(std::vector<Line> &lines, bool ascending, std::span<unsigned char> scratch);
