// The sort command taken apart: its steps one at a time, with the same calls and the same fresh
// allocations as sortLines makes, so that each can be timed alone.
#pragma once

#include "host/platform.h"
#include "sort/line_endings.h"
#include "sort/order_lines.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// In the order a run takes them. `release` frees the text buffer and the line list, as the command
// frees them before the edit control copies the result.
enum class Phase { copyOut, split, order, join, release, replace };
inline constexpr Phase allPhases[] = {Phase::copyOut, Phase::split,   Phase::order,
                                      Phase::join,    Phase::release, Phase::replace};
std::string_view phaseName(Phase phase);

// What one run holds between its steps: a whole-document sort of `editor`, ascending.
struct PhaseRun {
  HWND editor = nullptr;
  std::size_t length = 0; // of the document
  std::string buffer;
  LineEnding ending{};
  std::vector<Line> lines;
  std::unique_ptr<unsigned char[]> block; // the ordering's records, then the joined text
  std::size_t blockBytes = 0;
  std::size_t joinedLength = 0;
};

// Runs one step; each needs the ones before it to have run. The order step allocates the block
// that the join fills and the replacement copies from.
void runPhase(PhaseRun &run, Phase phase);
