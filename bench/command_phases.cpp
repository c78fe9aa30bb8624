// The phases of the sort command.
#include "bench/command_phases.h"

#include <vector>

std::string_view phaseName(Phase phase) {
  switch (phase) {
  case Phase::copyOut:
    return "copy-out";
  case Phase::split:
    return "split";
  case Phase::order:
    return "order";
  case Phase::join:
    return "join";
  case Phase::release:
    return "release";
  case Phase::replace:
    return "replace";
  }
  // Returned for a value that matches none of the enumerators.
  return "?";
}

void runPhase(PhaseRun &run, Phase phase) {
  switch (phase) {
  case Phase::copyOut:
    // Copies the range's text out of the edit control into buffer.
    run.buffer = copyRange(run.editor, run.range);
    return;
  case Phase::split:
    run.split = splitRange(run.buffer);
    return;
  case Phase::order:
    // The sorted block is allocated before ordering, because orderLines takes its scratch space
    // from that block.
    run.sorted = allocateSortedText(run.split);
    orderLines(run.split.lines, true, run.sorted.scratch());
    return;
  case Phase::join:
    joinInto(run.sorted, run.split, run.buffer);
    return;
  case Phase::release:
    // Swapping with empty containers releases their storage, which clear() would keep.
    std::string().swap(run.buffer);
    std::vector<Line>().swap(run.split.lines);
    return;
  case Phase::replace:
    // Copies from run.sorted, so join must already have filled it.
    replaceRange(run.editor, run.range, run.sorted);
    return;
  }
}
