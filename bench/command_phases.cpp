// The steps of the sort command.
#include "bench/command_phases.h"

#include "host/host.h"
#include "sort/fresh_memory.h"

#include <algorithm>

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
  return "?";
}

namespace {

void copyOut(PhaseRun &run) {
  run.buffer.reserve(run.length + 1);
  adviseHugePages(run.buffer.data(), run.length + 1);
  run.buffer.assign(run.length + 1, ' ');
  copyTextRange(run.editor, 0, static_cast<Position>(run.length), run.buffer.data());
}

void split(PhaseRun &run) {
  run.ending = detectLineEnding(run.buffer);
  run.lines = splitLines(std::string_view(run.buffer).substr(0, run.buffer.size() - 1),
                         run.ending.delimiter, run.ending.delimiters);
}

void order(PhaseRun &run) {
  run.joinedLength = joinedLength(run.lines, run.ending.terminator);
  run.blockBytes = std::max({orderingBytes(run.lines.size()), run.joinedLength, std::size_t{1}});
  run.block.reset(new unsigned char[run.blockBytes]);
  adviseHugePages(run.block.get(), run.blockBytes);
  orderLines(run.lines, true, run.block.get());
}

void join(PhaseRun &run) {
  joinLinesInto(run.lines, run.ending.terminator, reinterpret_cast<char *>(run.block.get()),
                run.blockBytes, run.buffer);
}

void release(PhaseRun &run) {
  std::string().swap(run.buffer);
  std::vector<Line>().swap(run.lines);
}

void replace(PhaseRun &run) {
  beginUndoAction(run.editor);
  setTargetStart(run.editor, 0);
  setTargetEnd(run.editor, static_cast<Position>(run.length));
  replaceTarget(run.editor, reinterpret_cast<const char *>(run.block.get()), run.joinedLength);
  endUndoAction(run.editor);
}

} // namespace

void runPhase(PhaseRun &run, Phase phase) {
  switch (phase) {
  case Phase::copyOut:
    return copyOut(run);
  case Phase::split:
    return split(run);
  case Phase::order:
    return order(run);
  case Phase::join:
    return join(run);
  case Phase::release:
    return release(run);
  case Phase::replace:
    return replace(run);
  }
}
