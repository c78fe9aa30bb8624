// Cutting a failing case down to a small one that still fails: the search that the checks against
// a referee (the differential check of two edit controls, the check against GNU sort) share. What
// a smaller case is, and what failing means, are theirs.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

// Cuts `failing` down. A case has count(case) candidates; candidate(case, i) is the i-th, a smaller
// or plainer variant, or nothing where that one is not worth a try; retry(variant) answers the
// variant as it fails, or nothing when it passes. A variant that fails takes the case's place and
// the search goes on at the same index, which now names the next cut of the new case; rounds go
// on until one takes no variant, so that no candidate of the answer still fails. Every candidate
// must be smaller or plainer than its case by some measure, or the search never ends.
template <class Case, class Count, class Candidate, class Retry>
Case shrinkFailingCase(Case failing, Count count, Candidate candidate, Retry retry) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (std::size_t i = 0; i < count(std::as_const(failing));) {
      std::optional<Case> variant = candidate(std::as_const(failing), i);
      std::optional<Case> found = variant ? retry(std::move(*variant)) : std::nullopt;
      if (!found) {
        ++i;
        continue;
      }
      failing = std::move(*found);
      smaller = true;
    }
  }
  return failing;
}
