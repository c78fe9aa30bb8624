// The runs of the differential check, one a probe, with how many documents and calls each gets on
// Linux against the Qt build of the engine and under Wine against Win32 Scintilla.
#pragma once

#include "testsupport/differential.h"

#include <vector>

// Where the check runs. Under Wine it makes fewer calls: 32-bit Windows programs run emulated on
// some machines.
enum class ProbeBudget { linuxEngine, wine };

struct ProbeCounts {
  int documents = 0;
  int callsPerDocument = 0;
};

struct ProbeRow {
  const char *name;
  Probe probe;
  ProbeCounts linuxEngine;
  ProbeCounts wine;
};

// A row without documents is not run there: on Linux the sort has random runs of its own, with
// their undo checked (tests/conformance/sort_conformance_test.cpp).
inline constexpr ProbeRow probeRows[] = {
    {"Length", Probe::length, {300, 1}, {100, 1}},
    {"LineFromPosition", Probe::lineFromPosition, {400, 12}, {150, 6}},
    {"PositionFromLine", Probe::positionFromLine, {400, 12}, {150, 6}},
    {"Column", Probe::column, {400, 16}, {150, 8}},
    {"TextRange", Probe::textRange, {400, 12}, {150, 6}},
    {"Selection", Probe::selection, {400, 12}, {150, 6}},
    {"ReplaceTargetAndUndo", Probe::replaceTarget, {400, 8}, {150, 4}},
    {"Sort", Probe::sort, {}, {200, 2}},
};

// The runs with the counts of that budget, in the table's order.
inline std::vector<ProbeRun> probeRuns(ProbeBudget budget) {
  std::vector<ProbeRun> runs;
  for (const ProbeRow &row : probeRows) {
    const ProbeCounts &counts = budget == ProbeBudget::wine ? row.wine : row.linuxEngine;
    if (counts.documents > 0)
      runs.push_back({row.name, row.probe, counts.documents, counts.callsPerDocument});
  }
  return runs;
}
