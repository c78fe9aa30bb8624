// A model of the sort command written from its rules alone, apart from the module's code: how a
// text splits into lines, the order of lines, and what one run makes of a document; and checkers
// that hold a result against them. The tests, the fuzzers and the Wine tests all judge the module
// by these, and by nothing else of the kind.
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

// The split.

struct ReferenceLine {
  std::string bytes;        // without its line end
  std::size_t endingLength; // what the text had after it: the delimiter and a removed CR or LF
};

// `text` cut at every `delimiter`. A CR or LF left at the end of a piece goes with the delimiter,
// blank pieces stay as empty lines, and a last piece without a delimiter is a line only when it
// holds a byte.
std::vector<ReferenceLine> referenceLines(std::string_view text, char delimiter);

struct ReferenceSplit {
  char delimiter;
  std::string terminator;
  std::vector<ReferenceLine> lines;
};

// `copied` is the command's text buffer after the control filled it: the range's bytes and the one
// byte behind them (the control's zero, or whatever a careless control left there), which the
// search for CR and LF covers too. LF splits where it occurs, CR otherwise.
ReferenceSplit referenceSplit(std::string_view copied);

// The order.

// Whether `a` sorts before `b` (the direction aside): plain byte comparison from the compare
// column, a zero byte ending the compared part, and without case a to z counting as A to Z.
bool referenceLess(std::string_view a, std::string_view b, const ReferenceOptions &options);

// The positions of `lines` in the order of a stable sort under referenceLess, reversed whole for
// descending: which line goes first, second, and so on.
std::vector<std::size_t> referenceOrderIndices(const std::vector<std::string_view> &lines,
                                               const ReferenceOptions &options);
std::vector<std::string> referenceOrder(const std::vector<std::string> &lines,
                                        const ReferenceOptions &options);

// Empty when `output` is exactly the reference order of `input`: the same views of the same bytes,
// not merely equal text; otherwise where the two first part.
std::string orderFault(const std::vector<std::string_view> &input,
                       const std::vector<std::string_view> &output,
                       const ReferenceOptions &options);

// The run.

// What replaces the range: every line in order, each followed by the terminator.
std::string referenceSortedRange(std::string_view copied, const ReferenceOptions &options);

struct SortRunRecord {
  std::string before; // the document as it was
  std::size_t rangeStart;
  std::size_t rangeEnd; // the range that the control's answers give, [start, end)
  ReferenceOptions options;
};

// The document as the run should leave it. The range must lie in the document.
std::string referenceSortedDocument(const SortRunRecord &run);

// Every way in which `after` departs from what the run should have made of the document: text
// outside the range changed, a line lost, added or changed, a line without the terminator, lines
// out of order, a length that breaks the length rule. Empty when it departs in none.
std::vector<std::string> checkSortRun(const SortRunRecord &run, std::string_view after);
