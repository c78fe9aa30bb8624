// The sort command taken apart: its phases one at a time, through the very functions sortLines
// runs (module/sort/sort_run.h), so that each can be timed alone.
#pragma once

#include "module/sort/sort_run.h"

#include <string>
#include <string_view>

// In the order a run takes them. `release` frees the text buffer and the line list, as the command
// frees them before the edit control copies the result.
enum class Phase { copyOut, split, order, join, release, replace };
inline constexpr Phase allPhases[] = {Phase::copyOut, Phase::split,   Phase::order,
                                      Phase::join,    Phase::release, Phase::replace};
std::string_view phaseName(Phase phase);

// What one run holds between its phases: an ascending sort of `range` in `editor`.
struct PhaseRun {
  HWND editor = nullptr;
  Range range{};
  std::string buffer;
  SplitText split;
  SortedText sorted;
};

// Runs one phase; each needs the ones before it to have run. The order phase allocates the block
// that the join fills and the replacement copies from.
void runPhase(PhaseRun &run, Phase phase);
