// A model of one sort run written from the rules alone, apart from the module's code, and a
// checker that holds what a run did to a document against it. The fuzzers, the comparison with
// GNU sort and the hostile-host tests all judge the module by these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReferenceOptions {
  std::uint32_t compareColumn = 0;
  bool caseSensitive = false;
  bool ascending = true;
};

struct ReferenceLine {
  std::string bytes;        // without its line end
  std::size_t endingLength; // what the text had after it: the delimiter and a removed CR or LF
};

struct ReferenceSplit {
  char delimiter;
  std::string terminator;
  std::vector<ReferenceLine> lines;
};

// `copied` is the command's text buffer after the control filled it: the range's bytes and the one
// byte behind them (the control's zero, or whatever a careless control left there), which the
// search for CR and LF covers too. Blank lines are kept as empty lines.
ReferenceSplit referenceSplit(std::string_view copied);

// The lines in the order of a stable sort under plain byte comparison from the compare column (a
// zero byte ends the compared part; without case, a to z count as A to Z), reversed whole for
// descending.
std::vector<std::string> referenceOrder(const std::vector<std::string> &lines,
                                        const ReferenceOptions &options);

// The same order as positions into `lines`: which line goes first, second, and so on.
std::vector<std::size_t> referenceOrderIndices(const std::vector<std::string_view> &lines,
                                               const ReferenceOptions &options);

// What replaces the range: every line in order, each followed by the terminator.
std::string referenceSortedRange(std::string_view copied, const ReferenceOptions &options);

struct SortRunRecord {
  std::string before; // the document as it was
  std::size_t rangeStart;
  std::size_t rangeEnd; // the range that the control's answers give, [start, end)
  ReferenceOptions options;
};

// Every way in which `after` departs from what the run should have made of the document: text
// outside the range changed, a line lost, added or changed, a line without the terminator, lines
// out of order, a length that breaks the length rule. Empty when it departs in none.
std::vector<std::string> checkSortRun(const SortRunRecord &run, std::string_view after);
