// The module held against GNU sort, which nobody here can tune: whole documents with LF line ends
// and no zero or CR bytes, sorted by the module and by `LC_ALL=C sort -s` (with -f when case is
// ignored, and a key from the compare column on), many documents to one sort process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SortRequest {
  bool caseSensitive;
  std::uint32_t column; // the compare column, 0 for whole lines
};

struct DifferentialCase {
  std::string document;
  SortRequest request;
};

// A sort of a whole document, ascending or descending; nothing when the document has no position
// whose column is the requested one, so that the request cannot be made of it.
using DocumentSorter = std::function<std::optional<std::string>(
    const std::string &document, const SortRequest &request, bool ascending)>;

// The module's own sort command on an in-memory edit control, the caret at the first position
// whose column is the requested one.
std::optional<std::string> sortWithModule(const std::string &document, const SortRequest &request,
                                          bool ascending);

struct Mismatch {
  std::string document; // when shrunk, the smallest document found that still shows the mismatch
  SortRequest request;
  std::string what;
  bool shrunk;
};

// Every case sorted by `sorter` both ways and by GNU sort: ascending must equal GNU sort's output,
// descending its exact reverse. The first three mismatches are shrunk (column, lines, bytes) to the
// smallest document that still shows them. Throws std::runtime_error when sort cannot be run.
std::vector<Mismatch> compareWithGnuSort(const std::vector<DifferentialCase> &cases,
                                         const DocumentSorter &sorter);

// One deterministic document for `seed`, with case counting and ignored, on whole lines and from
// the column of a position in it: LF line ends (the last one sometimes missing), no zero or CR
// bytes (and never all other bytes at once), drawn from small alphabets (many equal lines and ties
// of case), the bytes around the letters, high bytes, tabs and blanks; up to 300 lines, some
// sharing prefixes of over 70 bytes.
std::vector<DifferentialCase> generateCases(std::uint32_t seed);
