// The option state that shapes every sort, one instance for the module's life.
#pragma once

#include <cstdint>

struct SortOptions {
  bool caseSensitive;          // written by the "Use Case-sensitivity" command
  bool compareFromColumn;      // written by the two compare-mode commands
  std::uint32_t compareColumn; // bytes skipped in every line; set by each sort run
};

// Both flags false and the column 0 at load.
extern SortOptions sortOptions;
