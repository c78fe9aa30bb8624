// The module against GNU sort on thousands of generated documents, and the comparison's own check:
// fed a wrong sorter, it must complain and shrink the document to a few bytes.
#include "tests/reliability/gnu_sort.h"

#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Appends every case that each seed from firstSeed up to firstSeed + documents - 1 generates;
// casesFor(1, 60) takes seeds 1 to 60.
std::vector<DifferentialCase> casesFor(std::uint32_t firstSeed, std::uint32_t documents) {
  std::vector<DifferentialCase> cases;
  for (std::uint32_t seed = firstSeed; seed < firstSeed + documents; ++seed)
    for (DifferentialCase &c : generateCases(seed)) cases.push_back(std::move(c));
  return cases;
}

// One nonfatal failure per mismatch, so every mismatch returned is reported, not just the first.
void reportEach(const std::vector<Mismatch> &mismatches) {
  for (const Mismatch &m : mismatches)
    ADD_FAILURE() << (m.shrunk ? "smallest document " : "document ") << visible(m.document)
                  << " with case " << (m.request.caseSensitive ? "counting" : "ignored")
                  << ", column " << m.request.column << ": " << m.what;
}

TEST(GnuSort, AgreesOnEveryGeneratedDocument) {
  reportEach(compareWithGnuSort(casesFor(1, 10000), sortWithModule));
}

// Two wrong sorters: one that drops blank lines, one whose descending is its ascending.
TEST(GnuSort, ComparisonComplainsAboutAWrongSorterWithASmallDocument) {
  // Keeps an LF only when the kept text is non-empty and does not already end in LF, so every
  // empty line is dropped: "\na\n\nb\n" becomes "a\nb\n".
  const DocumentSorter dropsBlankLines = [](const std::string &document, const SortRequest &request,
                                            bool ascending) {
    std::optional<std::string> sorted = sortWithModule(document, request, ascending);
    // An empty result passes through, so a case the module cannot be asked stays unasked here too.
    if (!sorted) return sorted;
    std::string kept;
    for (std::size_t i = 0; i < sorted->size(); ++i)
      if ((*sorted)[i] != '\n' || (!kept.empty() && kept.back() != '\n')) kept += (*sorted)[i];
    return std::optional<std::string>(kept);
  };
  // Ignores the direction, so descending output equals ascending and fails the reverse check.
  const DocumentSorter neverDescends = [](const std::string &document, const SortRequest &request,
                                          bool) { return sortWithModule(document, request, true); };
  const struct {
    const char *name;
    DocumentSorter sorter;
    const char *complaint;
  } wrongSorters[] = {{"drops blank lines", dropsBlankLines, "ascending gives"},
                      {"never descends", neverDescends, "descending gives"}};
  for (const auto &wrong : wrongSorters) {
    const std::vector<Mismatch> mismatches = compareWithGnuSort(casesFor(1, 60), wrong.sorter);
    ASSERT_FALSE(mismatches.empty()) << wrong.name;
    for (const Mismatch &m : mismatches) {
      EXPECT_NE(m.what.find(wrong.complaint), std::string::npos) << wrong.name << ": " << m.what;
      if (m.shrunk) {
        // Shrinking must get a wrong sorter's mismatch down to a few bytes, such as a blank line
        // beside one other line.
        EXPECT_LE(m.document.size(), 3u) << wrong.name << ": " << visible(m.document);
      }
    }
    // Only the first three mismatches are shrunk, so the first one always must be.
    EXPECT_TRUE(mismatches.front().shrunk) << wrong.name;
  }
}

} // namespace
